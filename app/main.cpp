/*
 * main.cpp -- the process entry: hands the command line to the game's main function.
 */
#include "source/csource/app/tarqmain.h"

int main(int argc, char **argv)
{
    return SDL_main(argc, argv);
}
