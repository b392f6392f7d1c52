// Fills closed outlines (concave or self-crossing) through the GLU tessellator, odd winding rule,
// drawn through a renderer. One tessellator for the program: tessInit once, then begin/add/end.
#pragma once

class Renderer;

void tessInit();
void tessBeginPolygon(Renderer& renderer, float r, float g, float b, float a);
void tessAddVertex(float x, float y);
void tessEndPolygon();
