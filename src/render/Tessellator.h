// Fills closed outlines (concave or self-crossing) through the GLU tessellator, odd winding rule.
// One tessellator for the program: tessInit once with a current context, then begin/add/end.
#pragma once

void tessInit();
void tessBeginPolygon(float r, float g, float b, float a);
void tessAddVertex(float x, float y);
void tessEndPolygon();
