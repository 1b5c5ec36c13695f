// Message templates expanded with objects and values, and the list items' pictures and keys.
#include "ui/toolkit/text_template_engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/art_library.h"
#include "support/toolkit_fixture.h"
#include "ui/toolkit/qor_list_item.h"
#include "ui/toolkit/toolkit_state.h"

namespace qor::ui {
namespace {

// Checks two things: templates kept as raw resource bytes and expanded onto a string, and list
// items that load, replace and copy their pictures. The fixture builds a small module whose
// resources hold the two marker bytes and the template texts. SetTextTemplateModule puts an engine
// for that module into the shared toolkit state, and ExpandTextTemplate works through it, so a
// test installs the engine before it expands. The list-item tests use no engine; they compare
// picture pointers to tell a kept picture from a reloaded or copied one.
constexpr uint16_t kTerminator = 3001;
constexpr uint16_t kEscape = 3000;
constexpr uint8_t kEnd = '|';
constexpr uint8_t kEsc = '~';

// Writes its name and the field code it was asked for.
class NamedObject : public ObjectBase {
 public:
  explicit NamedObject(std::string name) : name_(std::move(name)) {}
  // Appends to the output, so the text already expanded stays: a field with code 7 on "Vanguard"
  // adds "Vanguard#7". The escape byte is kept so that a test can see the engine handed over its
  // own marker.
  void FormatName(std::string& out, int32_t code, uint8_t escape) const override {
    out += name_ + "#" + std::to_string(code);
    last_escape = escape;
  }
  // Mutable because FormatName is const and still has to record what it was given.
  mutable uint8_t last_escape = 0;

 private:
  std::string name_;
};

std::vector<uint8_t> Text(const std::string& text) { return {text.begin(), text.end()}; }

// The escape byte, an argument number and a little-endian code.
std::vector<uint8_t> Field(int8_t argument, int32_t code) {
  std::vector<uint8_t> out = {kEsc, static_cast<uint8_t>(argument)};
  // Lowest byte first: code 7 becomes 7, 0, 0, 0, which makes the whole field six bytes long with
  // its escape and argument. The cast to unsigned keeps the shift well defined for a negative
  // code.
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(code) >> shift));
  return out;
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

class TemplateTest : public ::testing::Test {
 protected:
  TemplateTest() {
    // The end-marker resource carries a stray 'x' after its '|', and the tests expect '|' alone,
    // so the first byte is the one that counts. The remaining ids are templates, each shaped for
    // one case below.
    art_.RcData(kTerminator, {kEnd, 'x'})
        .RcData(kEscape, {kEsc})
        .RcData(1, Join({Text("Fleet "), Field(1, 7), Text(" arrives at "), Field(2, 3), Text(".")}))
        .RcData(2, Join({Text("Spy "), Field(1, 1), Text(" lost.")}))
        .RcData(3, Join({Text("End"), {kEsc, 1, 2, 0}}))
        .RcData(4, Join({Text("<"), Field(0, 1), Field(5, 1), Field(-1, 1), Text(">")}))
        .RcData(5, Join({Text("Stop"), {kEnd}, Text("ped")}))
        .RcData(6, Join({Text("A"), {0}, Text("B")}))
        .RcData(10, Join({Text("Hail "), Field(1, 2)}));
    module_ = art_.Open(fixture_.folder(), "orbword.dll");
    EXPECT_NE(module_, nullptr);
  }
  // The engine belongs to the toolkit state, not to this fixture. The destructor body runs before
  // the members go, so the engine is dropped while the module's library and the toolkit fixture
  // still exist.
  ~TemplateTest() override { Toolkit().text_templates.reset(); }

  // Starts from "=" so that a result shows both that expansion appends and, when it is "=" alone,
  // that nothing was written.
  std::string Expand(uint16_t id, const ObjectBase* first = nullptr, const ObjectBase* second = nullptr) {
    std::string out = "=";
    ExpandTextTemplate(out, id, first, second, nullptr, nullptr);
    return out;
  }

  test::ToolkitFixture fixture_;
  test::ArtLibrary art_;
  minwin::HMODULE module_ = nullptr;
};

TEST_F(TemplateTest, FieldsNameTheirObjectsAndAMissingObjectLeavesTheLiteralText) {
  SetTextTemplateModule(kTerminator, kEscape, module_);
  ASSERT_NE(Toolkit().text_templates, nullptr);
  EXPECT_EQ(Toolkit().text_templates->EndByte(), kEnd);
  EXPECT_EQ(Toolkit().text_templates->EscapeByte(), kEsc);
  const NamedObject fleet("Vanguard");
  const NamedObject system("Orbis");
  // The argument number picks the object, 1 the first and 2 the second, and the code reaches that
  // object unchanged.
  EXPECT_EQ(Expand(1, &fleet, &system), "=Fleet Vanguard#7 arrives at Orbis#3.");
  EXPECT_EQ(fleet.last_escape, kEsc);
  // Both spaces are literal text, one from each side of the field. The field is consumed even
  // though it has no object to write.
  EXPECT_EQ(Expand(2), "=Spy  lost.");
  EXPECT_EQ(Expand(99), "=");  // no such template
}

TEST_F(TemplateTest, TruncatedFieldsOutOfRangeArgumentsAndTheEndByteStopOrSkip) {
  SetTextTemplateModule(kTerminator, kEscape, module_);
  const NamedObject any("Any");
  // Template 3 ends with four bytes of a field, two short of the six it needs; template 10 below
  // ends with exactly six and is expanded.
  EXPECT_EQ(Expand(3, &any), "=End");                // an escape in the last five bytes ends the text
  EXPECT_EQ(Expand(4, &any, &any), "=<>");           // arguments 0, 5 and -1 take six bytes each
  EXPECT_EQ(Expand(5), "=Stop");                     // the end byte ends it early
  EXPECT_EQ(Expand(10, &any), "=Hail Any#2");        // a field in the last six bytes is whole
}

TEST_F(TemplateTest, WithoutMarkerResourcesBothBytesAreZeroAndAZeroByteEndsTheText) {
  // The module has no resource 7 or 8, so both markers come out as zero. Template 6 holds a zero
  // between its letters and stops there, before the B.
  SetTextTemplateModule(7, 8, module_);
  EXPECT_EQ(Toolkit().text_templates->EndByte(), 0);
  EXPECT_EQ(Toolkit().text_templates->EscapeByte(), 0);
  EXPECT_EQ(Expand(6), "=A");
}

TEST_F(TemplateTest, WithoutAnEngineTheOutputIsLeftAlone) {
  EXPECT_EQ(Expand(1), "=");
  SetTextTemplateModule(kTerminator, kEscape, module_);
  // A null module removes the installed engine instead of leaving the old one in place; otherwise
  // template 1 would still expand below.
  SetTextTemplateModule(kTerminator, kEscape, nullptr);
  EXPECT_EQ(Toolkit().text_templates, nullptr);
  EXPECT_EQ(Expand(1), "=");
  // An engine built directly on a null module is still a usable object and reports a zero end
  // byte.
  const TextTemplateEngine detached(kTerminator, kEscape, nullptr);
  EXPECT_EQ(detached.EndByte(), 0);
}

TEST(ListItems, ASelectedItemShowsItsSelectedPictureUnlessDisabled) {
  test::ToolkitFixture fixture;
  test::ArtLibrary art;
  // The greys 10 and 20 tell the two pictures apart; the copy's pixel is checked against 20 at the
  // end.
  const minwin::HMODULE module = art.Bitmap(1, install::SolidGreyDib(2, 2, 10))
                                     .Bitmap(2, install::SolidGreyDib(2, 2, 20))
                                     .Open(fixture.folder(), "a.dll");
  QorListItem item(4);
  item.SetBitmapIds(1, 2, module);
  ASSERT_NE(item.NormalBitmap(), nullptr);
  ASSERT_NE(item.SelectedBitmap(), nullptr);
  EXPECT_EQ(item.CurrentBitmap(), item.NormalBitmap());
  item.flags = kItemSelected;
  EXPECT_EQ(item.CurrentBitmap(), item.SelectedBitmap());
  // Disabled wins over selected, so with both flags set the normal picture is shown.
  item.flags = kItemSelected | kItemDisabled;
  EXPECT_EQ(item.CurrentBitmap(), item.NormalBitmap());
  // The stored ids load nothing again: pictures given since stay.
  DibBitmap* given = DibBitmap::ConstructBlankLike(3, 3, item.NormalBitmap()).release();
  // The item takes ownership here, and the raw pointer is kept for comparison. The blank was
  // modelled on the old normal picture, so it had to be built before this call replaced that
  // picture.
  item.SetBitmaps(std::unique_ptr<DibBitmap>(given), nullptr);
  item.SetBitmapIds(1, 2, module);
  EXPECT_EQ(item.NormalBitmap(), given);
  // Id 0 means no picture: the changed id drops even the one given by hand, and 0 is stored.
  item.SetBitmapIds(0, 2, module);
  EXPECT_EQ(item.NormalBitmap(), nullptr);
  EXPECT_EQ(item.normal_bitmap_id, 0);
  // A copy owns pictures of its own with the same pixels.
  QorListItem copy(0);
  item.name = "Orbis";
  item.sort_key = -3;
  // The copy was made with id 0, so the 4 read below shows that the id is copied too.
  copy.ConstructCopy(item);
  EXPECT_EQ(copy.item_id, 4);
  EXPECT_EQ(copy.name, "Orbis");
  EXPECT_EQ(copy.sort_key, -3);
  ASSERT_NE(copy.SelectedBitmap(), nullptr);
  EXPECT_NE(copy.SelectedBitmap(), item.SelectedBitmap());
  EXPECT_EQ(copy.SelectedBitmap()->PixelAt(1, 1), 20);
  EXPECT_EQ(copy.NormalBitmap(), nullptr);
}

TEST(ListItems, AnObjectItemTakesTheInstanceNumberOfItsKey) {
  // The item id is the low part of the key: 0x11000005 gives 5, while the item's key keeps the
  // whole value.
  const auto item = ObjectListItem::ConstructFromKey(ObjectKey(0x11000005));
  EXPECT_EQ(item->item_id, 5);
  EXPECT_EQ(item->key.Value(), 0x11000005u);
  EXPECT_TRUE(item->IsVisible());
  item->visible = 0;
  EXPECT_FALSE(item->IsVisible());
  const QorListItem plain(1);
  EXPECT_TRUE(plain.IsVisible());
  EXPECT_EQ(plain.normal_colour, 0xFFFFFFu);
}

}  // namespace
}  // namespace qor::ui
