// Textures of the engine's Irrlicht driver: engine textures of power-of-two
// size behind Irrlicht's texture interface, the driver's texture list, and
// the references that keep a texture alive while the driver may use it.
#include "driver_fixture.h"

namespace velmo::test {
namespace {

using irr::core::dimension2d;
using irr::video::SColor;
using irr::video::SMaterial;

// Returns the engine texture behind a wrapper, or null for any other texture. The static_cast
// relies on every engine texture made in these tests being a MemoryTexture.
MemoryTexture* EngineTexture(irr::video::ITexture* texture)
{
    auto* wrapper = dynamic_cast<ITextureWrapper*>(texture);
    return wrapper != nullptr ? static_cast<MemoryTexture*>(wrapper->GetTexture().get()) : nullptr;
}

// Each side rounds up to a power of two on its own: 300 x 200 becomes 512 x 256, 1 stays 1 and 3
// becomes 4. The pitch is four bytes per texel of the rounded width, and exactly one engine
// texture of that size is requested.
TEST_F(IrrlichtDriverTest, ImageBecomesAPowerOfTwoEngineTexture)
{
    const struct {
        irr::u32 width, height, texture_width, texture_height;
    } cases[] = {
        {300, 200, 512, 256},
        {256, 256, 256, 256},
        {1, 3, 1, 4},
        {257, 129, 512, 256},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        // Requests are cleared before each case so only that case's texture is compared.
        graphics_.texture_requests.clear();
        irr::video::IImage* image = SplitImage(c.width, c.height, SColor(255, 255, 0, 0), SColor(128, 0, 0, 255));
        irr::video::ITexture* texture = driver_->addTexture("picture", image);
        image->drop();
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->getOriginalSize(), dimension2d<irr::u32>(c.width, c.height));
        EXPECT_EQ(texture->getSize(), dimension2d<irr::u32>(c.texture_width, c.texture_height));
        EXPECT_EQ(texture->getPitch(), c.texture_width * 4);
        EXPECT_EQ(graphics_.texture_requests,
                  (std::vector<std::pair<int, int>>{{int(c.texture_width), int(c.texture_height)}}));
        EXPECT_EQ(texture->getDriverType(), EDT_VELMO);
        EXPECT_EQ(texture->getColorFormat(), irr::video::ECF_A8R8G8B8);
        EXPECT_FALSE(texture->isRenderTarget());
        driver_->removeTexture(texture);
    }
}

// The image is stretched over the whole texture, not placed in a corner. Texel 200 of 512 maps to
// about image column 117, in the red left half, and texel 320 maps to about 187, in the blue right
// half.
TEST_F(IrrlichtDriverTest, ImageIsScaledOntoTheWholeTextureAndLocksToItsPixels)
{
    irr::video::IImage* image = SplitImage(300, 200, SColor(255, 255, 0, 0), SColor(128, 0, 0, 255));
    irr::video::ITexture* texture = driver_->addTexture("picture", image);
    image->drop();
    MemoryTexture* engine = EngineTexture(texture);
    ASSERT_NE(engine, nullptr);
    EXPECT_FALSE(engine->IsLocked()) << "unlocked after the copy";
    EXPECT_EQ(engine->Pixel(0, 0), 0xFFFF0000u) << "words 0xAARRGGBB";
    EXPECT_EQ(engine->Pixel(511, 255), 0x800000FFu) << "the right half reaches the texture's right edge";
    EXPECT_EQ(engine->Pixel(200, 100), 0xFFFF0000u);
    EXPECT_EQ(engine->Pixel(320, 100), 0x800000FFu);
    EXPECT_TRUE(texture->hasMipMaps()) << "mip-map creation is on by default";

    // A read-only lock hands out the same pixel words. While it is held, another lock returns
    // null, and mip level 1 is never lockable.
    auto* pixels = static_cast<irr::u32*>(texture->lock(irr::video::ETLM_READ_ONLY));
    ASSERT_NE(pixels, nullptr);
    EXPECT_TRUE(engine->last_lock_read_only);
    EXPECT_EQ(pixels[511], 0x800000FFu);
    EXPECT_EQ(texture->lock(), nullptr) << "already locked";
    texture->unlock();
    EXPECT_FALSE(engine->IsLocked());
    EXPECT_EQ(texture->lock(irr::video::ETLM_READ_WRITE, 1), nullptr) << "no mip-map levels to lock";
    // A write-only lock clears the read-only flag recorded by the last lock.
    ASSERT_NE(texture->lock(irr::video::ETLM_WRITE_ONLY), nullptr);
    EXPECT_FALSE(engine->last_lock_read_only);
    texture->unlock();
}

// When the engine refuses the texture, a wrapper is still returned with the rounded size. It has
// no engine texture, so it locks to null, unlock does nothing harmful and it reports no mip maps.
TEST_F(IrrlichtDriverTest, TextureTheEngineCannotMakeIsLoggedAndLocksToNull)
{
    graphics_.refuse_textures = true;
    irr::video::IImage* image = SplitImage(300, 200, SColor(255, 255, 0, 0), SColor(255, 0, 0, 255));
    irr::video::ITexture* texture = driver_->addTexture("picture", image);
    image->drop();
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(log_.Contains("Could not create HGE Texture.")) << log_.Dump();
    EXPECT_EQ(texture->lock(), nullptr);
    texture->unlock();
    EXPECT_EQ(texture->getSize(), dimension2d<irr::u32>(512, 256));
    EXPECT_FALSE(texture->hasMipMaps());
    EXPECT_FALSE(dynamic_cast<ITextureWrapper*>(texture)->GetTexture());
}

// A name is required, and names compare without case. getTexture returns an already listed
// texture, indexes run from 0 to count minus 1, and rename and remove update the lookups.
TEST_F(IrrlichtDriverTest, TextureListFindsRenamesAndRemoves)
{
    EXPECT_EQ(driver_->addTexture(dimension2d<irr::u32>(4, 4), ""), nullptr) << "a texture needs a name";
    irr::video::ITexture* first = driver_->addTexture(dimension2d<irr::u32>(4, 4), "Media/First.png");
    irr::video::ITexture* second = driver_->addTexture(dimension2d<irr::u32>(8, 8), "second");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(EngineTexture(first)->Pixel(3, 3), 0u) << "a new texture is blank";
    EXPECT_EQ(driver_->getTextureCount(), 2u);
    EXPECT_EQ(driver_->getTextureByIndex(1), second);
    EXPECT_EQ(driver_->getTextureByIndex(2), nullptr);
    EXPECT_EQ(driver_->findTexture("media/first.png"), first) << "names compare without case";
    EXPECT_EQ(driver_->getTexture("second"), second) << "a listed name is not loaded again";
    EXPECT_EQ(driver_->findTexture("third"), nullptr);

    driver_->renameTexture(second, "third");
    EXPECT_EQ(driver_->findTexture("third"), second);
    EXPECT_EQ(driver_->findTexture("second"), nullptr);

    driver_->removeTexture(first);
    EXPECT_EQ(driver_->getTextureCount(), 1u);
    EXPECT_EQ(driver_->findTexture("media/first.png"), nullptr);
    driver_->removeAllTextures();
    EXPECT_EQ(driver_->getTextureCount(), 0u);

    // An unlisted name is opened as a file, and a missing file gives null and a log line.
    EXPECT_EQ(driver_->getTexture("no such file.png"), nullptr);
    EXPECT_TRUE(log_.Contains("Could not open file of texture")) << log_.Dump();
}

TEST_F(IrrlichtDriverTest, TextureLoadsFromAFileThroughTheDevicesFileSystem)
{
    // A 3 x 2 image written by the null driver's image writer into memory,
    // read back through the device's file system.
    irr::video::IImage* image = SplitImage(3, 2, SColor(255, 10, 20, 30), SColor(255, 40, 50, 60));
    // The BMP is written into a 4096-byte buffer, and the whole buffer is read back. The texture
    // takes the read file's name, p.bmp.
    std::vector<char> bytes(4096);
    irr::io::IWriteFile* out =
        device_->getFileSystem()->createMemoryWriteFile(bytes.data(), static_cast<irr::s32>(bytes.size()), "p.bmp");
    ASSERT_TRUE(driver_->writeImageToFile(image, out));
    out->drop();
    image->drop();
    irr::io::IReadFile* in =
        device_->getFileSystem()->createMemoryReadFile(bytes.data(), static_cast<irr::s32>(bytes.size()), "p.bmp");
    irr::video::ITexture* texture = driver_->getTexture(in);
    in->drop();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getOriginalSize(), dimension2d<irr::u32>(3, 2));
    // Only the width rounds: 3 becomes 4, while 2 is already a power of two. The first texel is
    // the left colour 10, 20, 30 with alpha 255.
    EXPECT_EQ(texture->getSize(), dimension2d<irr::u32>(4, 2));
    EXPECT_EQ(EngineTexture(texture)->Pixel(0, 0), 0xFF0A141Eu);
    EXPECT_EQ(driver_->findTexture("p.bmp"), texture);
}

TEST_F(IrrlichtDriverTest, EngineTextureWrapperAnswersItsSizes)
{
    // An empty engine handle gives no wrapper. A wrapper made over an existing texture reports
    // that texture's own size, with no rounding, and a pitch of 64 times 4 bytes.
    EXPECT_EQ(CreateIrrlichtTexture({}), nullptr);
    core::dynamic_interface<ITexture> engine(new MemoryTexture(64, 32));
    irr::video::ITexture* wrapper = CreateIrrlichtTexture(engine);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->getSize(), dimension2d<irr::u32>(64, 32));
    EXPECT_EQ(wrapper->getOriginalSize(), dimension2d<irr::u32>(64, 32));
    EXPECT_EQ(wrapper->getPitch(), 256u);
    EXPECT_EQ(wrapper->getDriverType(), EDT_VELMO);
    EXPECT_EQ(wrapper->getName().getPath(), irr::io::path(""));
    EXPECT_EQ(dynamic_cast<ITextureWrapper*>(wrapper)->GetTexture(), engine);
    wrapper->drop();
}

// The engine texture counts one reference for the handle and one for the wrapper. Setting the
// material lets the driver keep the wrapper after its owner drops it.
TEST_F(IrrlichtDriverTest, MaterialsKeepTheirTexturesAlive)
{
    core::dynamic_interface<ITexture> engine(new MemoryTexture(16, 16));
    auto* counted = static_cast<MemoryTexture*>(engine.get());
    irr::video::ITexture* wrapper = CreateIrrlichtTexture(engine);
    EXPECT_EQ(counted->ref_count(), 2u) << "the handle and the wrapper";
    SMaterial material;
    material.setTexture(0, wrapper);
    driver_->beginScene();
    driver_->setMaterial(material);
    wrapper->drop(); // the owner lets go while the driver's material still names it
    EXPECT_EQ(counted->ref_count(), 2u) << "the driver's material keeps the wrapper";

    irr::scene::SMeshBuffer* buffer = QuadBuffer();
    // The draw passes the engine texture behind the wrapper to the engine.
    driver_->drawMeshBuffer(buffer);
    ASSERT_EQ(graphics_.draws.size(), 1u);
    EXPECT_EQ(graphics_.draws[0].texture, engine.get());

    // Once neither the current nor the last material names it, it goes.
    driver_->setMaterial(SMaterial());
    driver_->drawMeshBuffer(buffer);
    buffer->drop();
    EXPECT_EQ(counted->ref_count(), 1u);
    EXPECT_EQ(graphics_.draws.back().texture, nullptr);
}

// A texture from another device's driver is refused with a logged fatal error. The quad is still
// drawn, without the texture.
TEST_F(IrrlichtDriverTest, TexturesOfAnotherDriverAreRefused)
{
    irr::IrrlichtDevice* other = CreateIrrlichtDevice(irr::video::EDT_NULL,
                                                      dimension2d<irr::u32>(64, 64), 32, false, false, false, nullptr);
    ASSERT_NE(other, nullptr);
    irr::video::ITexture* foreign = other->getVideoDriver()->addTexture(dimension2d<irr::u32>(4, 4), "foreign");
    ASSERT_NE(foreign, nullptr);
    SMaterial material;
    material.setTexture(0, foreign);
    driver_->beginScene();
    DrawQuad(material);
    EXPECT_TRUE(log_.Contains("Fatal Error: Tried to set a texture not owned by this driver.")) << log_.Dump();
    ASSERT_EQ(graphics_.draws.size(), 1u);
    EXPECT_EQ(graphics_.draws[0].texture, nullptr) << "drawn without the texture";

    // The log is cleared so the next check sees only the message from setRenderTarget.
    log_.Clear();
    EXPECT_FALSE(driver_->setRenderTarget(foreign));
    EXPECT_TRUE(log_.Contains("Fatal Error: Tried to set a texture not owned by this driver."));
    // The material is reset and the scene ended before the other device, whose driver made the
    // foreign texture, is dropped.
    driver_->setMaterial(SMaterial());
    driver_->endScene();
    other->drop();
}

} // namespace
} // namespace velmo::test
