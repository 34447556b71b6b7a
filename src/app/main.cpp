/*
 * Hands the command line to RunContivo and returns its result as the program's exit code.
 */
#include "app/Startup.h"

int main(int argc, char** argv)
{
    return contivo::RunContivo(argc, argv);
}
