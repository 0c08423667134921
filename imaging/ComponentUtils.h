// Component information that looks through alias components: an alias without a name, information or
// icon of its own shows those of the component it stands for.
#pragma once

#include "Components.h"

OSErr Vtx_GetComponentInfo(Component component, ComponentDescription* description, Handle name, Handle info,
                           Handle icon);
