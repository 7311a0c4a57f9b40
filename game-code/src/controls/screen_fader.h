// A widget that covers the whole world with one dark quad whose alpha stands
// still or moves towards a bound at a fixed speed: fades from and to black,
// and dimming under a dialog.  A fader whose alpha reaches 0 closes itself,
// so it neither draws nor takes input; any other alpha opens it again.
// Open, it holds the input (it is modal) while it darkens or stands; while
// it clears it lets the input through to what shows again behind it, so no
// click is lost after a dialog closes in any scene (its owner may hold the
// input then too).
#pragma once

#include "gui/widget.h"

#include <memory>

namespace velmo {
class CSprite;
class CXmlNode;
} // namespace velmo

class CScreenFader : public velmo::AWidget {
public:
    enum FadeState : int { IDLE = 0, RISING = 1, FALLING = 2 };

    // Closed until a fade or SetAlpha opens it; `speed` in alpha units per
    // second.
    CScreenFader(int order, int alpha, int speed);
    // The common attributes of the element, then speed 0 and the alpha from
    // "fade" (0..1): such a fader moves only through SetAlpha.
    explicit CScreenFader(const velmo::CXmlNode& node);
    CScreenFader(const CScreenFader&) = delete;
    CScreenFader& operator=(const CScreenFader&) = delete;
    ~CScreenFader() override;

    // From `from` down to `to`: the screen behind shows.
    void FadeIn(int from, int to);
    // From `from` up to `to`: the screen goes dark.
    void FadeOut(int from, int to);
    // From the current alpha, whichever way leads to `alpha`.
    void FadeTo(int alpha);
    // At once; a running fade goes on from here once the fader is open.
    void SetAlpha(int alpha);
    int GetAlpha() const;
    bool IsFading() const { return state_ != IDLE; }
    // While it falls towards a lower alpha the screen behind shows again:
    // with this set (as every fader starts), it then lets the input through
    // to the widgets behind (a click on a dialog or panel that shows through
    // a fade back from black is not lost); rising or standing, it holds the
    // input.
    void SetInputThroughWhileClearing(bool through);
    // Whether the input goes past it now.
    bool LetsInputThrough() const { return input_through_ && state_ == FALLING; }
    // Opens a widget that shows again as this fader clears: at once while
    // the fader still covers the screen wholly (an opening played under the
    // black is not seen, and a widget takes no input while it opens, so a
    // click as the screen clears would be lost), with its opening otherwise.
    void Reveal(velmo::AWidget& widget) const;

    // Owners that time a fade of their own write these.
    int GetState() const { return state_; }
    void SetState(int state);
    float GetSpeed() const { return speed_; }
    void SetSpeed(float speed) { speed_ = speed; }

protected:
    bool DoUpdate(float dt) override;
    void DoRender() override;
    bool DoContains(float x, float y) override;

private:
    void Cover(int alpha);
    // Modal unless it lets the input through.
    void HoldInput();
    void Start(int from, int lower, int upper, int state);

    std::shared_ptr<velmo::CSprite> picture_;
    int state_ = IDLE;
    float speed_ = 0.0f;
    float accumulator_ = 0.0f;
    int lower_ = 0;
    int upper_ = 0;
    bool input_through_ = true;
};
