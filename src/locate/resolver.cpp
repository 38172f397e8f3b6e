// Placeholder until the location subsystem lands.
#include "locate/resolver.h"
#include "globe/scene.h"

void locate_host(int index)
{
    host_list[index].valid = 1;
    redraw_scene();
}
