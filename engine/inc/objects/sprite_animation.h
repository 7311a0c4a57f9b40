// The sprite's animations: frame animations step through the frames of a
// sprite kind, video animations decode a Theora video into a texture the
// sprite shows.  They live beside the sprite they drive; the sprite makes a
// frame animation for a kind with frames.
#pragma once

#include "kernel/graphics_resources.h"
#include "objects/animation.h"
#include "resources/sprite_cache.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velmo {

class CSprite;

class CSpriteFrameAnimation : public AAnimation<CSprite> {
public:
    CSpriteFrameAnimation() = default;
    explicit CSpriteFrameAnimation(const SpriteDesc& desc);
    CSpriteFrameAnimation(const CSpriteFrameAnimation& other);

    bool IsPlayable() const override;
    AAnimation* Clone() const override;
    void SetMode(int mode) override;
    void SetLoops(unsigned long loops) override { steps_.loops = loops; }
    void SetFrame(unsigned long frame) override;
    void SetStartFrame(unsigned long frame) override;
    int GetMode() const override { return steps_.mode; }
    unsigned long GetLoops() const override { return steps_.loops; }
    unsigned long GetFrame() const override { return steps_.frame; }
    unsigned long GetFrameCount() const override { return steps_.count; }
    unsigned long GetLoopSize() const override { return steps_.LoopSize(); }
    float GetLoopTime() const override;

protected:
    void DoBind() override;
    void DoReset() override;
    void ResetToFreeze() override {}
    bool DoNextFrame() override;

private:
    void ShowFrame();

    std::vector<SpriteDesc::Frame> frames_;
    FrameSteps steps_;
};

// Decodes a Theora video (Ogg container, a plain file outside the resource
// package) frame by frame into a texture that the bound sprite shows.  A
// missing, damaged or non-Theora file is logged once and never shown.
class CSpriteVideoAnimation : public AAnimation<CSprite> {
public:
    CSpriteVideoAnimation(const std::string& path, int mode);
    ~CSpriteVideoAnimation() override;

    bool IsPlayable() const override { return !path_.empty(); }
    // A video animation is never copied.
    AAnimation* Clone() const override { return nullptr; }
    void SetMode(int mode) override;
    int GetMode() const override { return mode_; }
    // Frames decoded after the first one.
    unsigned long GetFrame() const override { return frames_; }

    void SetFlips(bool horizontal, bool vertical);
    bool IsOpen() const;
    const core::dynamic_interface<ITexture>& GetTexture() const { return texture_; }

    // Converts a 4:2:0 frame into 0xFFRRGGBB pixels, two at a time; rows
    // advance by the strides and by `out_pitch` words.  A width below 2 or a
    // height below 1 writes nothing.
    static void ConvertYuv(const unsigned char* y, int y_stride, const unsigned char* u, const unsigned char* v,
                           int uv_stride, int width, int height, std::uint32_t* out, int out_pitch);

protected:
    void DoBind() override;
    void DoReset() override;
    void ResetToFreeze() override;
    bool DoNextFrame() override;

private:
    struct Stream;

    bool Open();
    void Close();
    bool ShowFrame();
    void Fail(const char* what);

    std::string path_;
    bool h_flip_ = false;
    // Decoded rows arrive top first, as textures hold them: no flip is needed.
    bool v_flip_ = false;
    bool saved_ = false;
    core::dynamic_interface<ITexture> saved_texture_;
    core::rect2f saved_rect_;
    unsigned saved_flips_ = 0;
    core::dynamic_interface<ITexture> texture_;
    int mode_ = 0;
    std::unique_ptr<Stream> stream_;
    unsigned long frames_ = 0;
    bool failure_logged_ = false;
};

} // namespace velmo
