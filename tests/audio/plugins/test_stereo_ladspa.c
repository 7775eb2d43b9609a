/* Two descriptors: a three-channel one that a stereo host cannot use, then a
 * stereo channel swapper with an on/off control, a rate-relative control and
 * a control output (written on every run, so an unconnected one crashes). */
#include <ladspa.h>

#include <math.h>
#include <stdlib.h>

/* Exports two LADSPA descriptors that share one instance type, an array of port pointers indexed
   by port number, along with the same instantiate, connect_port and cleanup. Index 0 has six audio
   ports and a run that does nothing. Index 1 lays out its seven ports in the enum order, three
   controls followed by stereo in and out, and swaps the channels while its toggle is on.
   ladspa_descriptor returns NULL from index 2 onward, which ends a host's enumeration. */
enum { SWAP_ON, SWAP_LIMIT, SWAP_PEAK, SWAP_IN_L, SWAP_IN_R, SWAP_OUT_L, SWAP_OUT_R, SWAP_PORTS };

typedef struct {
    LADSPA_Data *ports[SWAP_PORTS];
} Swap;

static LADSPA_Handle instantiate(const LADSPA_Descriptor *descriptor, unsigned long rate)
{
    (void)descriptor;
    (void)rate;
    return calloc(1, sizeof(Swap));
}

/* Stores the pointer at the port's own index, so port must be below SWAP_PORTS (seven). The six
   ports of the three-channel descriptor fit in the same array. */
static void connect_port(LADSPA_Handle handle, unsigned long port, LADSPA_Data *where)
{
    ((Swap *)handle)->ports[port] = where;
}

static void run_swap(LADSPA_Handle handle, unsigned long frames)
{
    LADSPA_Data **p = ((Swap *)handle)->ports;
    /* Any toggle value above zero counts as on, so the default of 1 swaps, while 0 or a negative
       value lets the audio through unchanged. */
    const int on = *p[SWAP_ON] > 0.0f;
    float peak = 0.0f;
    for (unsigned long i = 0; i < frames; ++i) {
        const float left = p[SWAP_IN_L][i];
        const float right = p[SWAP_IN_R][i];
        p[SWAP_OUT_L][i] = on ? right : left;
        p[SWAP_OUT_R][i] = on ? left : right;
        /* The peak is the largest absolute input sample over both channels, taken before swapping,
           so it does not depend on the toggle. With zero frames it stays 0. */
        peak = fmaxf(peak, fmaxf(fabsf(left), fabsf(right)));
    }
    *p[SWAP_PEAK] = peak;
}

static void run_nothing(LADSPA_Handle handle, unsigned long frames)
{
    (void)handle;
    (void)frames;
}

static void cleanup(LADSPA_Handle handle)
{
    free(handle);
}

static const LADSPA_PortDescriptor three_ports[6] = {
    LADSPA_PORT_INPUT | LADSPA_PORT_AUDIO,  LADSPA_PORT_INPUT | LADSPA_PORT_AUDIO,
    LADSPA_PORT_INPUT | LADSPA_PORT_AUDIO,  LADSPA_PORT_OUTPUT | LADSPA_PORT_AUDIO,
    LADSPA_PORT_OUTPUT | LADSPA_PORT_AUDIO, LADSPA_PORT_OUTPUT | LADSPA_PORT_AUDIO,
};
static const char *const three_names[6] = {"In 1", "In 2", "In 3", "Out 1", "Out 2", "Out 3"};
/* Only the first element is written out; the other five are zero-initialised, so none of the six
   ports has bounds or a default. */
static const LADSPA_PortRangeHint three_hints[6] = {{0, 0, 0}};

static const LADSPA_PortDescriptor swap_ports[SWAP_PORTS] = {
    LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL, LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL,
    LADSPA_PORT_OUTPUT | LADSPA_PORT_CONTROL, LADSPA_PORT_INPUT | LADSPA_PORT_AUDIO,
    LADSPA_PORT_INPUT | LADSPA_PORT_AUDIO,   LADSPA_PORT_OUTPUT | LADSPA_PORT_AUDIO,
    LADSPA_PORT_OUTPUT | LADSPA_PORT_AUDIO,
};
static const char *const swap_names[SWAP_PORTS] = {"Swap", "Limit (Hz)", "Peak", "Left in", "Right in",
                                                  "Left out", "Right out"};
/* The limit is rate-relative: with LADSPA_HINT_SAMPLE_RATE its bounds of 0 and 0.5 are multiplied
   by the sample rate, so at 44100 Hz the default maximum is 22050 Hz. */
static const LADSPA_PortRangeHint swap_hints[SWAP_PORTS] = {
    {LADSPA_HINT_TOGGLED | LADSPA_HINT_DEFAULT_1, 0.0f, 0.0f},
    {LADSPA_HINT_BOUNDED_BELOW | LADSPA_HINT_BOUNDED_ABOVE | LADSPA_HINT_SAMPLE_RATE
         | LADSPA_HINT_DEFAULT_MAXIMUM,
     0.0f, 0.5f},
    {0, 0.0f, 0.0f},
    {0, 0.0f, 0.0f},
    {0, 0.0f, 0.0f},
    {0, 0.0f, 0.0f},
    {0, 0.0f, 0.0f},
};

/* Neither descriptor sets activate, deactivate or run_adding, so designated initialisation leaves
   them NULL. */
static const LADSPA_Descriptor descriptors[2] = {
    {
        .UniqueID = 4712,
        .Label = "test_three",
        .Name = "Test Three Channels",
        .Maker = "Tavlo tests",
        .Copyright = "None",
        .PortCount = 6,
        .PortDescriptors = three_ports,
        .PortNames = three_names,
        .PortRangeHints = three_hints,
        .instantiate = instantiate,
        .connect_port = connect_port,
        .run = run_nothing,
        .cleanup = cleanup,
    },
    {
        .UniqueID = 4713,
        .Label = "test_swap",
        .Name = "Test Swap",
        .Maker = "Tavlo tests",
        .Copyright = "None",
        .PortCount = SWAP_PORTS,
        .PortDescriptors = swap_ports,
        .PortNames = swap_names,
        .PortRangeHints = swap_hints,
        .instantiate = instantiate,
        .connect_port = connect_port,
        .run = run_swap,
        .cleanup = cleanup,
    },
};

const LADSPA_Descriptor *ladspa_descriptor(unsigned long index)
{
    return index < 2 ? &descriptors[index] : NULL;
}
