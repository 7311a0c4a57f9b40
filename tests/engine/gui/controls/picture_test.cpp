// The layered picture: layers and items read from XML in document order,
// a layer's scrolling copied onto each of its items, transformations
// attached but not started, a fourth effect on one object left out with a
// warning, item scales, and the operations on all layers.
#include "controls_fakes.h"

#include "gui/picture.h"
#include "objects/effect.h"
#include "objects/label.h"
#include "objects/sprite.h"

namespace velmo::test {
namespace {

class Pictures : public ControlsFixture {
protected:
    // Every picture sits at (40, 50) with id "pic", the id the warnings quote.
    std::unique_ptr<CPicture> Make(const std::string& layers, IEffectObserver* observer = nullptr)
    {
        CXmlFile document("<Picture id='pic' left='40' top='50'>" + layers + "</Picture>", true);
        return std::make_unique<CPicture>(document.SelectNode("/Picture"), observer);
    }
};

// A one-second transformation that scales from zero. It is used once as a layer's effect and
// stacked on an item to test the cap.
const char* const effect = "<Transformation duration='1'><Scale><Point t='0' w='0' h='0'/></Scale></Transformation>";

TEST_F(Pictures, LayersAndItemsComeFromXml)
{
    // Of the first layer's five items only the sprite and the label remain. The emitter finds no
    // resource in FakeParticles, "cube" is no known type, and the last sprite has no alias. Item
    // numbers in the warnings count the skipped items too.
    auto picture = Make(std::string("<Layer>") + effect +
                        "<Scrolling speed='10, 0' rect='0, 0, 100, 100'/>"
                        "<Item type='sprite' alias='face' offset='5, 6' scale='1'/>"
                        "<Item type='label' style='title' string='ab'/>"
                        "<Item type='emitter' alias='missing'/>"
                        "<Item type='cube' alias='face'/>"
                        "<Item type='sprite'/></Layer>"
                        "<Layer><Item type='emitter' style='smoke' loop='1'/>"
                        "<Item type='sprite' alias='face'><Scrolling speed='0, 5' rect='0, 0, 50, 50'/></Item>"
                        "</Layer>");
    const auto& layers = picture->GetLayers();
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_TRUE(layers[0]->GetTransformChildren());

    ASSERT_EQ(layers[0]->children.size(), 2u) << "unknown types, unknown emitters and nameless items are skipped";
    auto sprite = std::dynamic_pointer_cast<CSprite>(layers[0]->children[0]);
    ASSERT_TRUE(sprite);
    EXPECT_FLOAT_EQ(sprite->GetScale().width, 1.0f);
    // "face" is 40 wide, and scale='1' gives a width of 80 while GetScale still reports 1.
    EXPECT_FLOAT_EQ(sprite->GetSize().width, 80.0f) << "scale 1 doubles";
    EXPECT_TRUE(std::dynamic_pointer_cast<CLabel>(layers[0]->children[1]));
    for (const auto& item : layers[0]->children) {
        ASSERT_EQ(item->GetEffectCount(), 1u);
        EXPECT_TRUE(item->GetEffect(0)->IsPlaying()) << "every item runs its own copy of the layer's scrolling";
    }
    // The scrolling has moved onto the items, so the layer holds only its transformation, and that
    // stays stopped.
    EXPECT_EQ(layers[0]->GetEffectCount(), 1u) << "the layer keeps its transformation only";
    EXPECT_FALSE(layers[0]->GetEffect(0)->IsPlaying()) << "transformations are not started";

    ASSERT_EQ(layers[1]->children.size(), 2u);
    auto emitter = std::dynamic_pointer_cast<AEmitter>(layers[1]->children[0]);
    ASSERT_TRUE(emitter);
    EXPECT_EQ(emitter->GetName(), "smoke") << "the style names the resource when the alias is empty";
    // An item's own Scrolling runs like a copied one.
    EXPECT_TRUE(layers[1]->children[1]->GetEffect(0)->IsPlaying());
    EXPECT_TRUE(log_.Contains("Picture 'pic': item 3 of layer 0 has an unknown type 'cube'; item skipped."))
        << log_.Dump();
    EXPECT_TRUE(log_.Contains("Picture 'pic': item 4 of layer 0 names no resource; item skipped."));
    // The missing emitter is dropped without a warning, so only "cube" and the nameless sprite
    // count.
    EXPECT_EQ(log_.GetCount(ILog::kind_warning), 2u) << "one line each";

    // Update and Render are only run here; nothing is checked after them.
    picture->Update(0.5f);
    picture->Render();
}

TEST_F(Pictures, AFourthEffectIsLeftOutWithAWarning)
{
    // The copied layer scrolling and the item's three transformations make four effects. Only
    // three are kept, and one warning names the item.
    auto picture = Make(std::string("<Layer><Scrolling speed='1, 0' rect='0, 0, 10, 10'/>"
                                    "<Item type='sprite' alias='face'>") +
                        effect + effect + effect + "</Item></Layer>");
    const auto& item = picture->GetLayers()[0]->children[0];
    EXPECT_EQ(item->GetEffectCount(), 3u);
    EXPECT_TRUE(log_.Contains("Picture 'pic': item 0 of layer 0 holds 3 effects already; one more is left out."))
        << log_.Dump();
    EXPECT_EQ(log_.GetCount(ILog::kind_warning), 1u);
}

TEST_F(Pictures, OperationsOnAllLayers)
{
    // A picture without layers reports a default scale and zero transparency.
    auto empty = Make("");
    EXPECT_EQ(empty->GetLayersScale(), core::size2f());
    EXPECT_FLOAT_EQ(empty->GetLayersTransparency(), 0.0f);

    auto picture = Make("<Layer><Item type='sprite' alias='face'/></Layer><Layer/>");
    EXPECT_EQ(picture->GetLayersPosition(), core::point2f()) << "construction does not move the layers";
    // ForEachLayer calls the given member of AGfxObject on every layer with the arguments given,
    // the empty second layer included.
    picture->ForEachLayer(&AGfxObject::SetTransparency, 0.25f);
    picture->ForEachLayer(&AGfxObject::SetScale, 1.0f, 2.0f);
    // The layers' position is set as each layer's pivot and read back with GetPivot.
    picture->SetLayersPosition(7.0f, 8.0f);
    for (const auto& layer : picture->GetLayers()) {
        EXPECT_FLOAT_EQ(layer->GetTransparency(), 0.25f);
        EXPECT_EQ(layer->GetPivot(), core::point2f(7.0f, 8.0f));
    }
    EXPECT_FLOAT_EQ(picture->GetLayersTransparency(), 0.25f);
    EXPECT_EQ(picture->GetLayersScale(), core::size2f(1.0f, 2.0f));
    // Move shifts every layer's position, even the empty one, along with the picture's left edge.
    picture->Move(100.0f, 120.0f);
    EXPECT_EQ(picture->GetLayers()[1]->GetPosition(), core::point2f(100.0f, 120.0f));
    EXPECT_FLOAT_EQ(picture->GetLeft(), 100.0f);
}

} // namespace
} // namespace velmo::test
