/* A library that is neither kind of plug-in: it loads, but exports neither
 * ladspa_descriptor nor winampGetGeneralPurposePlugin. */
int test_broken_plugin_value(void)
{
    return 42;
}
