// Render states: the table of registered states and the current record that
// mirrors what OpenGL was last told.  Applying a state touches OpenGL only for
// the fields that differ from the current record.
#include "kernel/graphics/impl/ogl_graphics.h"

#include "core/handles.h"
#include "kernel/log.h"

#include <SDL_opengl.h>

namespace velmo::kernel_impl {
namespace {

// Callers must check for null: when kernel_log is not available nothing is logged and the OpenGL
// call's outcome is dropped.
ILog* Log()
{
    return kernel_log.is_available() ? kernel_log.get() : nullptr;
}

// Values outside the tables fall back to the table's first entry instead of
// reading past it.
GLenum BlendFactorValue(int factor)
{
    // The table is indexed by the engine's blend factor value. Indices 0 and 1 both give GL_ZERO,
    // so any out-of-range factor gives GL_ZERO too: 5 gives GL_SRC_ALPHA, 12 or -1 give GL_ZERO.
    static const GLenum table[] = {GL_ZERO,      GL_ZERO,           GL_ONE,
                                   GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA,
                                   GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA,
                                   GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA_SATURATE};
    return factor >= 0 && factor <= 11 ? table[factor] : table[0];
}

GLenum BlendOperationValue(int operation)
{
    // Indices 0 and 1 both give GL_FUNC_ADD, which is also what out-of-range values get: 4 gives
    // GL_MIN, 9 gives GL_FUNC_ADD.
    static const GLenum table[] = {GL_FUNC_ADD, GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN,
                                   GL_MAX};
    return operation >= 0 && operation <= 5 ? table[operation] : table[0];
}

GLenum CompareValue(int function)
{
    // Indices 0 and 8 both give GL_ALWAYS, so an out-of-range function never rejects a fragment: 2
    // gives GL_LESS, 9 gives GL_ALWAYS.
    static const GLenum table[] = {GL_ALWAYS,  GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                   GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return function >= 0 && function <= 8 ? table[function] : table[0];
}

void PolygonMode(int mode)
{
    // An unknown mode leaves OpenGL's polygon mode as it was, though the callers still record the
    // new mode in their state.
    switch (mode) {
    case FILL_POINT:
        glPolygonMode(GL_FRONT_AND_BACK, GL_POINT);
        break;
    case FILL_WIREFRAME:
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        break;
    case FILL_SOLID:
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        break;
    default:
        break;
    }
}

// Other operations leave the environment as it is; `modulate` follows what
// OpenGL holds.
void TextureEnvironment(int operation, bool& modulate)
{
    // Only the first stage's operation reaches OpenGL here; texture_env_modulate_ is kept in step
    // so the batch code can tell whether GL_MODULATE is in force.
    if (operation == TOP_MODULATE) {
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        modulate = true;
    } else if (operation == TOP_ADD) {
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD);
        modulate = false;
    }
}

// A material colour 0xAABBGGRR as four floats.
void ColorOf(std::uint32_t color, GLfloat out[4])
{
    // Example: 0x80FF0000 gives red 0, green 0, blue 1.0 and alpha 128/255, about 0.502; the top
    // byte needs no mask because the value is 32 bits wide.
    out[0] = static_cast<float>(color & 0xFF) / 255.0f;
    out[1] = static_cast<float>((color >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<float>((color >> 16) & 0xFF) / 255.0f;
    out[3] = static_cast<float>(color >> 24) / 255.0f;
}

} // namespace

// glGetError reports one error flag per call, so only the first pending error is logged; `line` is
// the caller's line in this file.
void COglGraphics::PollGlError(unsigned line)
{
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        if (ILog* log = Log())
            log->Warning(line, __FILE__, "Gl error: 0x%x", static_cast<unsigned>(error));
    }
}

// The error is read right after the switch, so a failing capability is logged with its own enum
// value, in decimal.
void COglGraphics::StateSwitch(unsigned capability, bool on)
{
    if (on)
        glEnable(capability);
    else
        glDisable(capability);
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        if (ILog* log = Log())
            log->Warning("Can't set state: %d, Error: %d", static_cast<int>(capability), static_cast<int>(error));
    }
}

void COglGraphics::CullSwitch(int mode)
{
    // CULL_CCW makes clockwise triangles front-facing and culls the back ones, so
    // counter-clockwise triangles are dropped; CULL_CW does the opposite. Any other mode except
    // CULL_NONE enables culling with the front face left as it was.
    StateSwitch(GL_CULL_FACE, mode != CULL_NONE);
    if (mode == CULL_CCW)
        glFrontFace(GL_CW);
    else if (mode == CULL_CW)
        glFrontFace(GL_CCW);
    if (mode != CULL_NONE)
        glCullFace(GL_BACK);
}

void COglGraphics::BlendSwitch(int operation, int source, int destination)
{
    // Without a loaded blend-equation function the operation is ignored and only the source and
    // destination factors take effect.
    if (blend_equation_ != nullptr) {
        blend_equation_(BlendOperationValue(operation));
        if (glGetError() != GL_NO_ERROR) {
            if (ILog* log = Log())
                log->Warning("Can't set glBlendEquation with type: %d", operation);
        }
    }
    glBlendFunc(BlendFactorValue(source), BlendFactorValue(destination));
    if (glGetError() != GL_NO_ERROR) {
        if (ILog* log = Log())
            log->Warning("Can't set glBlendFunc with src: %d, dest: %d", source, destination);
    }
}

void COglGraphics::AlphaSwitch(int function, int reference)
{
    // The reference is on a 0 to 255 scale and OpenGL takes 0 to 1: 128 becomes about 0.502.
    glAlphaFunc(CompareValue(function), static_cast<float>(reference) / 255.0f);
    if (glGetError() != GL_NO_ERROR) {
        if (ILog* log = Log())
            log->Warning("Can't set glAlphaFunc with type: %d, alpha: %d", function, reference);
    }
}

// Unlike ApplyStateDifferences, every field is sent to OpenGL without comparison and without
// flushing the batch. current_state_, the shade model, the materials and the point size are not
// touched. The three client arrays are enabled on each call.
void COglGraphics::ApplyFullState(const RenderState& state)
{
    StateSwitch(GL_DEPTH_TEST, state.z_enable);
    StateSwitch(GL_BLEND, state.blend_enable);
    StateSwitch(GL_ALPHA_TEST, state.alpha_test_enable);
    StateSwitch(GL_LIGHTING, state.lighting);
    StateSwitch(GL_NORMALIZE, state.normalize);
    StateSwitch(GL_FOG, state.fog);
    glDepthMask(state.depth_mask ? GL_TRUE : GL_FALSE);
    CullSwitch(state.cull_mode);
    PolygonMode(state.fill_mode);
    BlendSwitch(state.blend_op, state.src_blend, state.dest_blend);
    AlphaSwitch(state.alpha_func, state.alpha_ref);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    TextureEnvironment(state.color_op[0], texture_env_modulate_);
    PollGlError(__LINE__);
}

void COglGraphics::ApplyStateDifferences(const RenderState& next)
{
    // `next` may be a table entry: copy it before anything can touch the table.
    const RenderState n = next;
    RenderState& c = current_state_;
    // The flush must come before any OpenGL change, so that primitives already batched are drawn
    // under the state they were made in.
    FlushIfAny();
    PollGlError(__LINE__);
    if (n.z_enable != c.z_enable)
        StateSwitch(GL_DEPTH_TEST, n.z_enable);
    if (n.fill_mode != c.fill_mode) {
        PolygonMode(n.fill_mode);
        PollGlError(__LINE__);
    }
    if (n.cull_mode != c.cull_mode)
        CullSwitch(n.cull_mode);
    if (n.alpha_test_enable != c.alpha_test_enable)
        StateSwitch(GL_ALPHA_TEST, n.alpha_test_enable);
    // A zero function in `next` keeps the one currently recorded, while the reference is always
    // taken from `next`.
    if (n.alpha_ref != c.alpha_ref || n.alpha_func != c.alpha_func)
        AlphaSwitch(n.alpha_func != 0 ? n.alpha_func : c.alpha_func, n.alpha_ref);
    if (n.blend_enable != c.blend_enable)
        StateSwitch(GL_BLEND, n.blend_enable);
    // Each of the three blend values that is zero in `next` keeps the value currently recorded.
    // For example, with next's op 0, source 5 and destination 6 against current 1/2/3,
    // BlendSwitch(1, 5, 6) is called.
    if (n.blend_op != c.blend_op || n.dest_blend != c.dest_blend || n.src_blend != c.src_blend)
        BlendSwitch(n.blend_op != 0 ? n.blend_op : c.blend_op, n.src_blend != 0 ? n.src_blend : c.src_blend,
                    n.dest_blend != 0 ? n.dest_blend : c.dest_blend);
    if (n.color_op[0] != c.color_op[0])
        TextureEnvironment(n.color_op[0], texture_env_modulate_);

    // Depth mask, fog, normalize, lighting, shade model, materials and point size are compared
    // only when one of the two records is extended; between two plain 2D records they are not sent
    // to OpenGL.
    if (n.extended || c.extended) {
        // Leaving an extended record inside a scene resets the viewport record to the whole world,
        // e.g. {0, 0, 1024, 768} at the default world size.
        if (!n.extended && in_scene_) {
            // Back from 3D: the 2D records describe the whole world again; the
            // matrices follow with the next viewport, transform or scene.
            viewport_[0] = viewport_[1] = 0;
            viewport_[2] = world_width_;
            viewport_[3] = world_height_;
            ResetWorldTransform();
        }
        if (n.depth_mask != c.depth_mask)
            glDepthMask(n.depth_mask ? GL_TRUE : GL_FALSE);
        if (n.fog != c.fog)
            StateSwitch(GL_FOG, n.fog);
        if (n.normalize != c.normalize)
            StateSwitch(GL_NORMALIZE, n.normalize);
        if (n.lighting != c.lighting)
            StateSwitch(GL_LIGHTING, n.lighting);
        // Separate specular colour is set again on every extended switch, whether or not anything
        // changed.
        glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
        if (n.shade_mode != c.shade_mode) {
            // Shade modes other than flat and smooth leave OpenGL's shade model unchanged.
            if (n.shade_mode == SHADE_FLAT)
                glShadeModel(GL_FLAT);
            else if (n.shade_mode == SHADE_SMOOTH)
                glShadeModel(GL_SMOOTH);
        }
        // When any one material value differs, all five are sent again, for the front faces only.
        if (n.ambient != c.ambient || n.diffuse != c.diffuse || n.specular != c.specular ||
            n.emissive != c.emissive || n.shininess != c.shininess) {
            GLfloat color[4];
            ColorOf(n.ambient, color);
            glMaterialfv(GL_FRONT, GL_AMBIENT, color);
            ColorOf(n.diffuse, color);
            glMaterialfv(GL_FRONT, GL_DIFFUSE, color);
            ColorOf(n.emissive, color);
            glMaterialfv(GL_FRONT, GL_EMISSION, color);
            glMaterialf(GL_FRONT, GL_SHININESS, n.shininess);
            ColorOf(n.specular, color);
            glMaterialfv(GL_FRONT, GL_SPECULAR, color);
        }
        if (n.point_size != c.point_size)
            glPointSize(n.point_size);
    }
    PollGlError(__LINE__);
    // The current record becomes `next` as a whole, including fields that were not sent to OpenGL
    // and zero blend or alpha values that kept the old ones.
    c = n;
}

// The search is linear and starts at 1, so entry 0 is never matched. An equal state returns its
// existing index rather than being added twice, so repeated registration is cheap in memory but
// costs a scan.
unsigned long COglGraphics::AddRenderState(const RenderState& state)
{
    for (unsigned long i = 1; i < states_.size(); ++i)
        if (states_[i] == state)
            return i;
    states_.push_back(state);
    return states_.size() - 1;
}

void COglGraphics::ApplyRenderState(unsigned long index)
{
    if (!initialised_)
        return;
    // Any out-of-range index falls back to RS_DEFAULT, which must then exist in the table; that
    // fallback is itself skipped when it is already current.
    if (index >= states_.size())
        index = RS_DEFAULT;
    if (index == RS_KEEP || index == current_index_)
        return;
    current_index_ = index;
    // The index is set before the differences are applied; ApplyStateDifferences copies the entry
    // first, so the table entry cannot change under it.
    ApplyStateDifferences(states_[index]);
}

void COglGraphics::SetRenderState(const RenderState& state)
{
    // After this, the current record matches no table index. ApplyRenderState(RS_KEEP) still does
    // nothing, but any other index, even the one applied just before, is applied again.
    current_index_ = RS_KEEP;
    ApplyStateDifferences(state);
}

const RenderState& COglGraphics::GetRenderStateAt(unsigned long index)
{
    // An out-of-range index returns the RS_DEFAULT entry instead of failing.
    return index < states_.size() ? states_[index] : states_[RS_DEFAULT];
}

RenderState* COglGraphics::StoredState(unsigned long state)
{
    // Null means the setter changes only the current record, which happens for RS_KEEP and for
    // indices not in the table.
    return state != RS_KEEP && state < states_.size() ? &states_[state] : nullptr;
}

// Every setter: when `state` names the current record and the values change
// it, flush, adopt `state` as the current index, store and tell OpenGL; and
// independently keep table entry `state` in step.

void COglGraphics::SetZEnable(bool enable, unsigned long state)
{
    if (!initialised_)
        return;
    // With state 0 the current index becomes 0 after the change. Each setter takes its own
    // condition: OpenGL is touched only when the value really differs, so repeated identical calls
    // neither flush nor switch.
    if (AddressesCurrent(state) && current_state_.z_enable != enable) {
        FlushIfAny();
        current_index_ = state;
        current_state_.z_enable = enable;
        StateSwitch(GL_DEPTH_TEST, enable);
    }
    if (RenderState* stored = StoredState(state))
        stored->z_enable = enable;
}

void COglGraphics::SetZWriteEnable(bool enable, unsigned long state)
{
    if (!initialised_)
        return;
    // Only the records change; no OpenGL call for depth writes is made here.
    if (AddressesCurrent(state) && current_state_.z_write != enable) {
        FlushIfAny();
        current_index_ = state;
        current_state_.z_write = enable;
    }
    if (RenderState* stored = StoredState(state))
        stored->z_write = enable;
}

void COglGraphics::SetFillMode(int mode, unsigned long state)
{
    if (!initialised_)
        return;
    if (AddressesCurrent(state) && current_state_.fill_mode != mode) {
        FlushIfAny();
        current_index_ = state;
        current_state_.fill_mode = mode;
        PolygonMode(mode);
    }
    if (RenderState* stored = StoredState(state))
        stored->fill_mode = mode;
}

void COglGraphics::SetCullMode(int mode, unsigned long state)
{
    if (!initialised_)
        return;
    if (AddressesCurrent(state) && current_state_.cull_mode != mode) {
        FlushIfAny();
        current_index_ = state;
        current_state_.cull_mode = mode;
        CullSwitch(mode);
    }
    if (RenderState* stored = StoredState(state))
        stored->cull_mode = mode;
}

void COglGraphics::SetAlphaTestEnable(bool enable, unsigned long state)
{
    if (!initialised_)
        return;
    if (AddressesCurrent(state) && current_state_.alpha_test_enable != enable) {
        FlushIfAny();
        current_index_ = state;
        current_state_.alpha_test_enable = enable;
        StateSwitch(GL_ALPHA_TEST, enable);
    }
    if (RenderState* stored = StoredState(state))
        stored->alpha_test_enable = enable;
}

void COglGraphics::SetAlphaFunc(int function, int reference, unsigned long state)
{
    if (!initialised_)
        return;
    RenderState& c = current_state_;
    // A zero function keeps the recorded one. Example: SetAlphaFunc(0, 128, 0) with a recorded
    // reference of 0 flushes and calls AlphaSwitch with the old function and 128.
    if (AddressesCurrent(state) && ((function != 0 && function != c.alpha_func) || reference != c.alpha_ref)) {
        FlushIfAny();
        current_index_ = state;
        if (function != 0)
            c.alpha_func = function;
        c.alpha_ref = reference;
        AlphaSwitch(c.alpha_func, c.alpha_ref);
    }
    if (RenderState* stored = StoredState(state)) {
        if (function != 0)
            stored->alpha_func = function;
        stored->alpha_ref = reference;
    }
}

void COglGraphics::SetBlendEnable(bool enable, unsigned long state)
{
    if (!initialised_)
        return;
    if (AddressesCurrent(state) && current_state_.blend_enable != enable) {
        FlushIfAny();
        current_index_ = state;
        current_state_.blend_enable = enable;
        StateSwitch(GL_BLEND, enable);
    }
    if (RenderState* stored = StoredState(state))
        stored->blend_enable = enable;
}

void COglGraphics::SetBlendMode(int operation, int source, int destination, unsigned long state)
{
    if (!initialised_)
        return;
    RenderState& c = current_state_;
    // Each zero argument means "keep". SetBlendMode(0, 0, 0, s) therefore never changes the
    // current record, though it still leaves stored entry s untouched as well.
    const bool changes = (operation != 0 && operation != c.blend_op) || (source != 0 && source != c.src_blend) ||
                         (destination != 0 && destination != c.dest_blend);
    if (AddressesCurrent(state) && changes) {
        FlushIfAny();
        current_index_ = state;
        if (operation != 0)
            c.blend_op = operation;
        if (source != 0)
            c.src_blend = source;
        if (destination != 0)
            c.dest_blend = destination;
        BlendSwitch(c.blend_op, c.src_blend, c.dest_blend);
    }
    if (RenderState* stored = StoredState(state)) {
        if (operation != 0)
            stored->blend_op = operation;
        if (source != 0)
            stored->src_blend = source;
        if (destination != 0)
            stored->dest_blend = destination;
    }
}

namespace {

// The three values of one texture stage's operation, each 0 keeping its value.
bool StoreStage(std::int32_t (&op)[2], std::int32_t (&arg1)[2], std::int32_t (&arg2)[2], unsigned stage,
                int operation, int argument1, int argument2, bool only_test)
{
    // With only_test the arrays are left as they are, so a caller can learn whether anything would
    // change and flush before storing.
    const bool changes = (operation != 0 && operation != op[stage]) ||
                         (argument1 != 0 && argument1 != arg1[stage]) || (argument2 != 0 && argument2 != arg2[stage]);
    if (!only_test) {
        if (operation != 0)
            op[stage] = operation;
        if (argument1 != 0)
            arg1[stage] = argument1;
        if (argument2 != 0)
            arg2[stage] = argument2;
    }
    return changes;
}

} // namespace

void COglGraphics::SetTextureColorOp(unsigned stage, int operation, int argument1, int argument2,
                                     unsigned long state)
{
    // Stages 0 and 1 are the only ones the records hold; higher stages are ignored rather than
    // written past the arrays.
    if (!initialised_ || stage >= 2)
        return;
    RenderState& c = current_state_;
    // The values are tested first, then the batch is flushed, then they are stored, so batched
    // primitives keep the old stage values. The texture environment in OpenGL is not updated here;
    // it follows only through ApplyStateDifferences or ApplyFullState.
    if (AddressesCurrent(state) &&
        StoreStage(c.color_op, c.color_arg1, c.color_arg2, stage, operation, argument1, argument2, true)) {
        FlushIfAny();
        current_index_ = state;
        StoreStage(c.color_op, c.color_arg1, c.color_arg2, stage, operation, argument1, argument2, false);
    }
    if (RenderState* stored = StoredState(state))
        StoreStage(stored->color_op, stored->color_arg1, stored->color_arg2, stage, operation, argument1, argument2,
                   false);
}

void COglGraphics::SetTextureAlphaOp(unsigned stage, int operation, int argument1, int argument2,
                                     unsigned long state)
{
    if (!initialised_ || stage >= 2)
        return;
    RenderState& c = current_state_;
    // This follows the same test, flush and store order as SetTextureColorOp, using the alpha
    // arrays of the same two stages.
    if (AddressesCurrent(state) &&
        StoreStage(c.alpha_op, c.alpha_arg1, c.alpha_arg2, stage, operation, argument1, argument2, true)) {
        FlushIfAny();
        current_index_ = state;
        StoreStage(c.alpha_op, c.alpha_arg1, c.alpha_arg2, stage, operation, argument1, argument2, false);
    }
    if (RenderState* stored = StoredState(state))
        StoreStage(stored->alpha_op, stored->alpha_arg1, stored->alpha_arg2, stage, operation, argument1, argument2,
                   false);
}

} // namespace velmo::kernel_impl
