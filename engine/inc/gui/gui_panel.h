// A resizable frame cut from one texture: a glass (stretched or tiled), four
// borders repeated along the edges and four corners, as a panel kind
// describes them.  With "expand" the panel opens by growing from a band at
// its middle to its full height, one step per update; every open plays the
// kind's open sound.  It takes neither keyboard nor mouse, but inside its
// rectangle it counts as under the mouse.
#pragma once

#include "gui/gui_control.h"
#include "resources/gui_descs.h"

#include <memory>

#include <vector>

namespace velmo {

class CSprite;

class CGuiPanel : public CGuiControl, public GuiControlCreator<CGuiPanel> {
public:
    // The kind named by "kind" (or the element itself as an inline kind),
    // with "expand".
    CGuiPanel(const CXmlNode& node, IGuiEventReceiver* receiver);
    // A panel made from code (a button's background); null logs and leaves
    // it empty.
    CGuiPanel(const GuiPanelDesc* kind, float x, float y, float width, float height);

    // Copies the kind and builds the first frame; with expand the panel
    // first grows from a band as high as its left corners.
    void SetDesc(const GuiPanelDesc* kind, bool expand);
    // Replaces the pictures with those of `rect` (world coordinates).
    void BuildPictures(const core::rect2f& rect);

    const GuiPanelDesc& GetDesc() const { return kind_; }
    const std::vector<core::rect2f>& GetFrames() const { return frames_; }
    std::size_t GetCurrentFrame() const { return current_; }
    // Glass, borders, then corners.
    const std::vector<std::shared_ptr<CSprite>>& GetPictures() const { return pictures_; }

protected:
    bool DoMove(float& x, float& y) override;
    void DoOpen() override;
    bool DoUpdate(float dt) override;
    void DoRender() override;

private:
    void AddPicture(const core::rect2f& tex_rect, unsigned flip, float x, float y, float w, float h);

    GuiPanelDesc kind_;
    std::vector<core::rect2f> frames_;
    std::size_t current_ = 0;
    std::vector<std::shared_ptr<CSprite>> pictures_;
};

} // namespace velmo
