// The demo program: start-up, the timeline of scenes, the ending.
#pragma once

namespace demo {

int DemoMain();
// The whole program as the module runs it: its statics as loaded, the run
// time's delay calibration, DemoMain.
int DemoProgram();

}  // namespace demo
