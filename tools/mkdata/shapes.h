// The meshes of the distribution: four ASC sets for the flying objects and the
// two smooth meshes of the animated-object scenes.
#pragma once

#include <vector>

#include "tools/mkdata/mesh.h"

namespace mkdata {

std::vector<FlatMesh> MakeSpikedStar();    // t06
std::vector<FlatMesh> MakeSpacecraft();    // t07
std::vector<FlatMesh> MakeTitleLetters();  // t08
std::vector<FlatMesh> MakeGear();          // t09

SmoothMesh MakeTorusKnot();     // t12
SmoothMesh MakeTwistedShell();  // t20

// Turns every face of a solid that is star-shaped about `centre` so that its
// corners run counter-clockwise seen from outside.
void OrientOutward(FlatMesh& mesh, Vec3 centre);

}  // namespace mkdata
