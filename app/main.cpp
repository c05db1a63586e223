#include "startup.h"

int main(int argc, char **argv)
{
    run_viewer(argc, argv);
}
