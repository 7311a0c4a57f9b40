/*
 * Draws a full-world cover of one colour whose alpha slides between two bounds at speed_ units per
 * second. Start sets the bounds, the direction from the state and the first alpha, and opens the
 * widget. Each DoUpdate adds whole alpha steps and clamps to the bound reached. At alpha 0 it
 * closes the widget, and at a bound it goes idle. The state and input_through_ decide, through
 * LetsInputThrough, whether the cover is modal and takes the mouse.
 */
#include "controls/screen_fader.h"

#include "core/handles.h"
#include "kernel/graphics.h"
#include "objects/sprite.h"
#include "objects/xml.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr std::uint32_t cover_rgb = 0x010101;

float world_width()
{
    // Without graphics, the cover gets a zero size.
    return velmo::kernel_graphics.is_available() ? static_cast<float>(velmo::kernel_graphics->GetWorldWidth())
                                                 : 0.0f;
}

float world_height()
{
    return velmo::kernel_graphics.is_available() ? static_cast<float>(velmo::kernel_graphics->GetWorldHeight())
                                                 : 0.0f;
}

} // namespace

CScreenFader::CScreenFader(int order, int alpha, int speed)
    : AWidget(velmo::KEYBOARD_NONE, velmo::MOUSE_NONE, CLOSED), speed_(static_cast<float>(speed))
{
    SetOrder(order);
    Cover(alpha);
}

CScreenFader::CScreenFader(const velmo::CXmlNode& node)
    : AWidget(node, velmo::KEYBOARD_NONE, velmo::MOUSE_NONE, CLOSED)
{
    SetPosition(0.0f, 0.0f);
    // fade is a fraction of full cover: 0.5 gives alpha 127.
    Cover(static_cast<int>(node.GetFloat("fade", 0.0f) * 255.0f));
}

CScreenFader::~CScreenFader() = default;

void CScreenFader::Cover(int alpha)
{
    SetSize(world_width(), world_height());
    SetModal(true);
    picture_ = std::make_shared<velmo::CSprite>(velmo::core::dynamic_interface<velmo::ITexture>(),
                                                velmo::core::rect2f(0.0f, 0.0f, 1.0f, 1.0f), 0.0f, 0.0f,
                                                GetWidth(), GetHeight());
    picture_->SetRGB(cover_rgb);
    // Only the low byte is kept, here and below, so values outside 0..255 wrap: 256 gives 0.
    picture_->SetAlpha(static_cast<unsigned>(alpha) & 0xFFu);
}

void CScreenFader::Start(int from, int lower, int upper, int state)
{
    lower_ = lower;
    upper_ = upper;
    picture_->SetAlpha(static_cast<unsigned>(from) & 0xFFu);
    // The sign of speed_ comes from the state, so DoUpdate only ever adds.
    speed_ = state == FALLING ? -std::fabs(speed_) : std::fabs(speed_);
    accumulator_ = 0.0f;
    SetState(state);
    if (GetOpenState() != OPENED)
        Open();
}

void CScreenFader::SetInputThroughWhileClearing(bool through)
{
    input_through_ = through;
    HoldInput();
}

void CScreenFader::SetState(int state)
{
    state_ = state;
    HoldInput();
}

void CScreenFader::HoldInput()
{
    SetModal(!LetsInputThrough());
}

bool CScreenFader::DoContains(float x, float y)
{
    return !LetsInputThrough() && AWidget::DoContains(x, y);
}

void CScreenFader::FadeIn(int from, int to)
{
    // The alpha falls from `from` down to `to`: `to` is the lower bound and `from` the upper.
    // FadeIn(255, 0) clears the cover.
    Start(from, to, from, FALLING);
}

void CScreenFader::FadeOut(int from, int to)
{
    Start(from, from, to, RISING);
}

void CScreenFader::FadeTo(int alpha)
{
    const int current = GetAlpha();
    // An equal alpha starts nothing and leaves the state as it is.
    if (current > alpha)
        FadeIn(current, alpha);
    else if (current < alpha)
        FadeOut(current, alpha);
}

void CScreenFader::Reveal(velmo::AWidget& widget) const
{
    // Behind a full cover the widget's opening cannot be seen, so it opens at once.
    if (GetOpenState() == OPENED && GetAlpha() >= 255)
        widget.OpenImmediately();
    else
        widget.Open();
}

void CScreenFader::SetAlpha(int alpha)
{
    if (!picture_)
        return;
    picture_->SetAlpha(static_cast<unsigned>(alpha) & 0xFFu);
    if (alpha != 0 && GetOpenState() != OPENED)
        Open();
    else if (alpha == 0 && GetOpenState() == OPENED)
        Close();
}

int CScreenFader::GetAlpha() const
{
    // Full cover is reported when there is no picture.
    return picture_ ? static_cast<int>(picture_->GetCornerAlphas() & 0xFFu) : 255;
}

bool CScreenFader::DoUpdate(float dt)
{
    if (state_ == IDLE)
        return true;
    accumulator_ += dt * speed_;
    if (std::fabs(accumulator_) < 1.0f)
        return true;
    // The fraction left over carries to later updates: speed 100 and dt 0.016 give 1.6, a step of
    // 2, and -0.4 kept.
    const float step = std::nearbyint(accumulator_);
    const int a = GetAlpha() + static_cast<int>(step);
    accumulator_ -= step;
    int alpha = a;
    // An alpha already at or past a bound ends the fade on its first whole step.
    const bool ended = a >= upper_ || a <= lower_;
    if (a >= upper_)
        alpha = upper_;
    else if (a <= lower_)
        alpha = lower_;
    picture_->SetAlpha(static_cast<unsigned>(alpha) & 0xFFu);
    // Closed first: a fader that let the input through does not take it
    // back (and break a button held behind it) on its way out.
    if (alpha == 0)
        Close();
    if (ended)
        SetState(IDLE);
    return true;
}

void CScreenFader::DoRender()
{
    picture_->Render();
}
