// The engine's Irrlicht device on a recording graphics service, with helpers
// that build small Irrlicht meshes and images.
#pragma once

#include "capture_log.h"
#include "objects/irrlicht.h"
#include "objects/irrlicht/velmo_driver.h"
#include "recording_graphics.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <vector>

namespace velmo::test {

class IrrlichtDriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        device_ = CreateIrrlichtDevice(EDT_VELMO, irr::core::dimension2d<irr::u32>(1024, 768), 32, false, false,
                                       false, &graphics_);
        ASSERT_NE(device_, nullptr);
        driver_ = dynamic_cast<irr::video::CVelmoDriver*>(device_->getVideoDriver());
        ASSERT_NE(driver_, nullptr);
    }
    void TearDown() override
    {
        if (device_ != nullptr)
            device_->drop();
    }

    // A quad of two triangles in the z = 0 plane facing -z, wound clockwise
    // as seen from there (Irrlicht's front): corners (-1, -1), (-1, 1), (1, 1),
    // (1, -1) with texture coordinates (0, 1), (0, 0), (1, 0), (1, 1).
    static irr::scene::SMeshBuffer* QuadBuffer()
    {
        using irr::video::S3DVertex;
        using irr::video::SColor;
        auto* buffer = new irr::scene::SMeshBuffer();
        buffer->Vertices.push_back(S3DVertex(-1, -1, 0, 0, 0, -1, SColor(255, 255, 0, 0), 0, 1));
        buffer->Vertices.push_back(S3DVertex(-1, 1, 0, 0, 0, -1, SColor(255, 0, 255, 0), 0, 0));
        buffer->Vertices.push_back(S3DVertex(1, 1, 0, 0, 0, -1, SColor(255, 0, 0, 255), 1, 0));
        buffer->Vertices.push_back(S3DVertex(1, -1, 0, 0, 0, -1, SColor(255, 255, 255, 255), 1, 1));
        for (irr::u16 index : {0, 1, 2, 0, 2, 3})
            buffer->Indices.push_back(index);
        buffer->recalculateBoundingBox();
        return buffer;
    }

    // `count` separate triangles; vertex i sits at (i, 2 i, 3 i).
    static std::vector<irr::video::S3DVertex> Triangles(irr::u32 count)
    {
        std::vector<irr::video::S3DVertex> vertices(count * 3);
        for (irr::u32 i = 0; i < vertices.size(); ++i) {
            const auto f = static_cast<irr::f32>(i);
            vertices[i] = irr::video::S3DVertex(f, 2 * f, 3 * f, 0, 1, 0, irr::video::SColor(255, 1, 2, 3), 0.5f, 0.25f);
        }
        return vertices;
    }

    // An image whose left half is `left` and right half `right`.
    irr::video::IImage* SplitImage(irr::u32 width, irr::u32 height, irr::video::SColor left, irr::video::SColor right)
    {
        irr::video::IImage* image =
            driver_->createImage(irr::video::ECF_A8R8G8B8, irr::core::dimension2d<irr::u32>(width, height));
        for (irr::u32 y = 0; y < height; ++y)
            for (irr::u32 x = 0; x < width; ++x)
                image->setPixel(x, y, x < width / 2 ? left : right);
        return image;
    }

    void DrawQuad(const irr::video::SMaterial& material)
    {
        irr::scene::SMeshBuffer* buffer = QuadBuffer();
        driver_->setMaterial(material);
        driver_->drawMeshBuffer(buffer);
        buffer->drop();
    }

    CaptureLog log_;
    CRecordingGraphics graphics_;
    irr::IrrlichtDevice* device_ = nullptr;
    irr::video::CVelmoDriver* driver_ = nullptr;
};

} // namespace velmo::test
