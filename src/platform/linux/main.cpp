// The Linux start-up: rebuild the argument string from argv and run WinMain on it.
#include "joined_arguments.h"
#include "tellbox.h"

int main(int argc, char **argv)
{
    char *argument = JoinArguments(argc, argv);
    if (argument == nullptr) return 0; // out of memory: no box, as on Windows
    return WinMain(nullptr, nullptr, argument, 0);
}
