/*
 * Linked into the sanitizer build's programs by scripts/test.sh: dlclose
 * does nothing, so every library stays loaded until the process ends.
 *
 * freeglut closes the display from an exit handler, and Mesa then unloads
 * its driver, before LeakSanitizer looks for leaks at the very end. Leaks
 * of an unloaded library show as "<unknown module>" and no suppression can
 * name them; kept loaded, they show as swrast_dri.so and lsan.supp names it.
 */
int dlclose(void *handle);

int dlclose(void *handle)
{
    (void)handle;
    return 0; /* success, as the real one reports it */
}
