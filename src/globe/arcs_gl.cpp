#include <GL/gl.h>

#include "globe/arcs.h"
#include "globe/scene_gl.h"

namespace {
constexpr GLfloat TUBE_DIFFUSE[4] = {1.0f, 1.0f, 0.1f, 1.0f};
constexpr float PI = 3.14159265358979323846f;
} // namespace

void draw_torus_section(float tube_radius, float ring_radius, int sides, int segments,
                        GLenum primitive, float sweep_degrees, float start_radians)
{
    for (int i = 0; i < segments; i++) {
        for (int j = 0; j < sides; j++) {
            TorusPatch patch = torus_patch(tube_radius, ring_radius, sides, segments, sweep_degrees,
                                           start_radians, i, j);
            glBegin(primitive);
            for (int k = 0; k < 4; k++) {
                glNormal3fv(patch.normal[k]);
                glVertex3fv(patch.vertex[k]);
            }
            glEnd();
        }
    }
}

void draw_arc_tube(float start_degrees, float sweep_degrees)
{
    draw_torus_section(ARC_TUBE_RADIUS, ARC_RING_RADIUS, ARC_SIDES,
                       arc_segment_count(sweep_degrees), GL_QUADS, sweep_degrees,
                       start_degrees * PI / 180.0f);
}

void draw_hop_arc(float latitude1, float longitude1, float latitude2, float longitude2)
{
    ArcPlan plan = plan_hop_arc(latitude1, longitude1, latitude2, longitude2);
    glPushMatrix();
    // The colour stays set after the tube; the next marker sets its own.
    glMaterialfv(GL_FRONT, GL_DIFFUSE, TUBE_DIFFUSE);
    glRotatef(plan.course, plan.axis[0], plan.axis[1], plan.axis[2]);
    glRotatef(plan.meridian_turn, 0.0f, 1.0f, 0.0f);
    draw_arc_tube(plan.start_degrees, plan.sigma);
    glPopMatrix();
}
