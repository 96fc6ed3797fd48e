# Brennick's controls for your own Qt forms:
#   find_package(BrennickControls REQUIRED)
#   target_link_libraries(app PRIVATE Brennick::controls)
# then `#include "controls/picbutton.h"` or "controls/ExeButtn.h".
include(CMakeFindDependencyMacro)
find_dependency(Qt6 6.4 COMPONENTS Core Gui Widgets)
include("${CMAKE_CURRENT_LIST_DIR}/BrennickControlsTargets.cmake")
