/* A mono gain in decibels, with counters the tests read to see that every
 * instance the host makes is activated, deactivated and cleaned up. It has no
 * run_adding, as many small plug-ins do not. */
#include <ladspa.h>

#include <math.h>
#include <stdlib.h>

/* Implements a one-descriptor LADSPA plug-in that multiplies a mono input by a gain given in
   decibels, and keeps two global counts that host-side tests can read. The host gets the
   descriptor from ladspa_descriptor(0), then calls instantiate, connects the three ports by the
   enum indices, and calls activate, run, deactivate and cleanup. Each counter goes up in one call
   of a pair and down in the other, so both are back at zero only when every instantiate has had
   its cleanup and every activate its deactivate. The enum order also sets each port's place in the
   descriptor arrays. */
enum { PORT_GAIN, PORT_INPUT, PORT_OUTPUT, PORT_COUNT };

int test_gain_instances = 0; /* instantiated and not yet cleaned up */
int test_gain_active = 0;    /* activated and not yet deactivated */

typedef struct {
    LADSPA_Data *gain;
    LADSPA_Data *input;
    LADSPA_Data *output;
} Gain;

/* Only a successful calloc counts as an instance, so a failed allocation returns NULL and leaves
   test_gain_instances unchanged. The zeroed struct keeps every port pointer NULL until
   connect_port sets it. */
static LADSPA_Handle instantiate(const LADSPA_Descriptor *descriptor, unsigned long rate)
{
    (void)descriptor;
    (void)rate;
    Gain *gain = calloc(1, sizeof(Gain));
    if (gain)
        ++test_gain_instances;
    return gain;
}

static void connect_port(LADSPA_Handle handle, unsigned long port, LADSPA_Data *where)
{
    Gain *gain = handle;
    if (port == PORT_GAIN)
        gain->gain = where;
    else if (port == PORT_INPUT)
        gain->input = where;
    else if (port == PORT_OUTPUT)
        gain->output = where;
}

static void activate(LADSPA_Handle handle)
{
    (void)handle;
    ++test_gain_active;
}

static void deactivate(LADSPA_Handle handle)
{
    (void)handle;
    --test_gain_active;
}

static void run(LADSPA_Handle handle, unsigned long frames)
{
    Gain *gain = handle;
    /* Turns decibels into a linear factor: 20 dB gives 10, -6 dB about 0.501, and the default of 0
       dB exactly 1. The control is read once per call, so a change only takes effect at the next
       run. */
    const float factor = powf(10.0f, *gain->gain / 20.0f);
    for (unsigned long i = 0; i < frames; ++i)
        gain->output[i] = gain->input[i] * factor;
}

static void cleanup(LADSPA_Handle handle)
{
    free(handle);
    --test_gain_instances;
}

static const LADSPA_PortDescriptor port_descriptors[PORT_COUNT] = {
    LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL,
    LADSPA_PORT_INPUT | LADSPA_PORT_AUDIO,
    LADSPA_PORT_OUTPUT | LADSPA_PORT_AUDIO,
};

static const char *const port_names[PORT_COUNT] = {"Gain (dB)", "Input", "Output"};

static const LADSPA_PortRangeHint port_hints[PORT_COUNT] = {
    {LADSPA_HINT_BOUNDED_BELOW | LADSPA_HINT_BOUNDED_ABOVE | LADSPA_HINT_DEFAULT_0, -24.0f, 24.0f},
    {0, 0.0f, 0.0f},
    {0, 0.0f, 0.0f},
};

static const LADSPA_Descriptor descriptor = {
    .UniqueID = 4711,
    .Label = "test_gain",
    .Properties = LADSPA_PROPERTY_HARD_RT_CAPABLE,
    .Name = "Test Gain",
    .Maker = "Tavlo tests",
    .Copyright = "None",
    .PortCount = PORT_COUNT,
    .PortDescriptors = port_descriptors,
    .PortNames = port_names,
    .PortRangeHints = port_hints,
    .instantiate = instantiate,
    .connect_port = connect_port,
    .activate = activate,
    .run = run,
    .run_adding = NULL,
    .set_run_adding_gain = NULL,
    .deactivate = deactivate,
    .cleanup = cleanup,
};

const LADSPA_Descriptor *ladspa_descriptor(unsigned long index)
{
    return index == 0 ? &descriptor : NULL;
}
