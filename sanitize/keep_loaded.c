/*
 * dlclose does nothing in the sanitizer build, so every library stays loaded
 * until the process ends.
 *
 * freeglut closes the display from an exit handler, and Mesa then unloads
 * its driver, before LeakSanitizer looks for leaks at the very end. Leaks
 * of an unloaded library show as "<unknown module>" and no suppression can
 * name them; kept loaded, they show as swrast_dri.so (or whichever driver
 * the server gave) and the suppressions name it. Mesa is built without frame
 * pointers, so the fast unwinder gives one frame past the allocator: the
 * library's name is all a suppression has to go on.
 */
int dlclose(void *handle);

int dlclose(void *handle)
{
    (void)handle;
    return 0; /* success, as the real one reports it */
}
