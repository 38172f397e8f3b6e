#include "app/startup.h"

int main(int argc, char **argv)
{
    return run_hopglobe(argc, argv);
}
