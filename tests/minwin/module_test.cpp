// The PE reader: header refusals, RVA mapping, resource keys, the directory walk and string tables.
#include "minwin/module.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "install/pe_image_builder.h"
#include "support/temp_dir.h"

namespace qor::minwin {
namespace {

using install::Bytes;
using install::PeImageBuilder;
using install::PeName;

// Type 10 carries plain byte payloads in these tests, while type 6 is the one LoadStringText
// searches, which is why the string blocks further down are added under it.
constexpr uint16_t kModuleRcData = 10;
constexpr uint16_t kModuleStrings = 6;

// Gives null when the reader refuses the image. The callers keep the Bytes in a variable that
// outlives the module, because its views and resource pointers are read after this returns.
std::unique_ptr<Module> Open(const Bytes& bytes) { return Module::OpenBytes(bytes.data(), bytes.size(), "image"); }

Bytes OneResourceImage() {
  PeImageBuilder builder;
  builder.Add(PeName::Id(kModuleRcData), PeName::Id(100), 0, Bytes{1, 2, 3, 4}, 1252);
  return builder.Build();
}

// Every case copies one good image and spoils a single property. The good image is opened at the
// end, so a refusal can only come from that change and not from the builder's output.
TEST(ModuleHeaders, RefuseBrokenImages) {
  const Bytes good = OneResourceImage();
  struct Case {
    const char* what;
    Bytes bytes;
  };
  std::vector<Case> cases;
  // A DOS header is 64 bytes and its last field, e_lfanew, fills bytes 60 to 63, so 63 bytes cut
  // that field short by one.
  cases.push_back({"63 bytes", Bytes(good.begin(), good.begin() + 63)});
  Bytes no_mz = good;
  no_mz[0] = 'X';
  cases.push_back({"no MZ", no_mz});
  Bytes far_lfanew = good;
  install::PutU32(far_lfanew, 0x3C, static_cast<uint32_t>(good.size()));
  cases.push_back({"e_lfanew past the end", far_lfanew});
  Bytes huge_lfanew = good;
  // Adding the 24 bytes of signature and file header to 0xFFFFFFF0 gives 8 in 32 bits, which would
  // pass a plain comparison with the file size. The sum has to be made in a wider type or checked
  // by subtraction.
  install::PutU32(huge_lfanew, 0x3C, 0xFFFFFFF0u);
  cases.push_back({"e_lfanew that wraps in 32 bits", huge_lfanew});
  Bytes bad_magic = good;
  // The reader accepts 0x10B for PE32 and 0x20B for PE32+. The magic decides where the later
  // optional header fields lie, so another value leaves the layout unknown.
  install::PutU16(bad_magic, PeImageBuilder::kOptionalOffset, 0x107);
  cases.push_back({"magic 0x107", bad_magic});
  Bytes no_signature = good;
  no_signature[PeImageBuilder::kNtOffset] = 'N';
  cases.push_back({"no PE signature", no_signature});
  Bytes many_sections = good;
  // The section count follows the 4-byte signature and the 2-byte machine field. At 40 bytes a
  // header, 65535 sections would need 2621400 bytes.
  install::PutU16(many_sections, PeImageBuilder::kNtOffset + 6, 0xFFFF);
  cases.push_back({"section table past the end", many_sections});
  Bytes outside = good;
  // In a PE32 optional header the data directories start at 96 and take 8 bytes each, so the
  // resource directory, number 2, has its RVA at 96 + 16 and its size at 96 + 20. An RVA that maps
  // to no section refuses the whole image, unlike an absent directory, which still opens.
  install::PutU32(outside, PeImageBuilder::kOptionalOffset + 96 + 16, 0x00900000);
  cases.push_back({"resource RVA outside every section", outside});
  for (const Case& c : cases) EXPECT_EQ(Open(c.bytes), nullptr) << c.what;
  EXPECT_NE(Open(good), nullptr);
}

TEST(ModuleHeaders, ReadPe32AndPe32Plus) {
  for (bool plus : {false, true}) {
    PeImageBuilder builder;
    // The PE32+ base needs more than 32 bits: read as a 32-bit field it would come back as
    // 0x40000000 and fail the comparison below.
    builder.SetPe32Plus(plus).SetImageBase(plus ? 0x140000000ull : 0x10000000ull);
    builder.Add(PeName::Id(kModuleRcData), PeName::Id(1), 0, Bytes{9});
    const Bytes bytes = builder.Build();
    const auto module = Open(bytes);
    ASSERT_NE(module, nullptr) << plus;
    EXPECT_EQ(module->is_pe32_plus(), plus);
    EXPECT_EQ(module->image_base(), plus ? 0x140000000ull : 0x10000000ull);
    EXPECT_EQ(module->resource_rva(), builder.ResourceRva());
    EXPECT_EQ(module->resource_offset(), builder.ResourceFileOffset());
    ResourceData data;
    EXPECT_TRUE(module->FindResourceData(ResourceKey::Id(kModuleRcData), ResourceKey::Id(1), &data, 0));
  }
}

TEST(ModuleHeaders, NoResourceDirectoryOpensButFindsNothing) {
  PeImageBuilder builder;
  builder.SetNoResources();
  builder.AddSection(0x100, Bytes(0x100, 7));
  const Bytes bytes = builder.Build();
  const auto module = Open(bytes);
  ASSERT_NE(module, nullptr);
  // An offset of 0 means there is no resource directory. The lookups that follow must notice this
  // and not walk the start of the file as if it were a type table.
  EXPECT_EQ(module->resource_offset(), 0u);
  ResourceData data;
  EXPECT_FALSE(module->FindResourceData(ResourceKey::Id(kModuleRcData), ResourceKey::Id(100), &data, 0));
  EXPECT_TRUE(module->ListResourceNames(ResourceKey::Id(kModuleRcData)).empty());
  std::string text;
  EXPECT_FALSE(module->LoadStringText(1, &text));
}

TEST(ModuleHeaders, OpenFileMapsAFileAndRefusesOthers) {
  test::TempDir dir;
  const Bytes bytes = OneResourceImage();
  const std::string path = dir.Write("Lib.DLL", bytes);
  const auto module = Module::OpenFile(path);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module->path(), path);
  EXPECT_EQ(module->file_size(), bytes.size());
  EXPECT_EQ(Module::OpenFile(dir.File("missing.dll")), nullptr);
  // The text is 42 bytes long, shorter than a DOS header, and does not begin with MZ.
  EXPECT_EQ(Module::OpenFile(dir.Write("text.dll", std::string("not a PE image at all, only some text here"))),
            nullptr);
}

TEST(ModuleRva, MapsThroughSectionsAndBoundsTheView) {
  PeImageBuilder builder;
  // Raw data of 0x200 bytes under a virtual size of 0x800: the tail exists only in memory.
  const uint32_t data_rva = builder.AddSection(0x800, Bytes(0x200, 0xAB));
  builder.Add(PeName::Id(kModuleRcData), PeName::Id(1), 0, Bytes{1});
  const Bytes bytes = builder.Build();
  const auto module = Open(bytes);
  ASSERT_NE(module, nullptr);
  // The data section was added before the builder placed the resources, so it is expected at index
  // 0.
  const uint32_t file_offset = module->sections()[0].raw_offset;
  EXPECT_EQ(module->RvaToFileOffset(data_rva + 0x10, 4), file_offset + 0x10);
  // The RVA just below the first section belongs to no section, and 0 is the answer for an
  // unmapped address.
  EXPECT_EQ(module->RvaToFileOffset(data_rva - 1, 1), 0u);
  EXPECT_EQ(module->RvaToFileOffset(0x7FFFFFF0u, 1), 0u);

  const uint8_t* view = nullptr;
  uint32_t length = 0;
  // The view starts 0x100 into 0x200 raw bytes, so a request for 0x1000 succeeds with the 0x100
  // that remain. Callers must go by the returned length and not by the one they asked for.
  ASSERT_TRUE(module->ViewAtRva(data_rva + 0x100, 0x1000, &view, &length));
  EXPECT_EQ(view, module->base() + file_offset + 0x100);
  EXPECT_EQ(length, 0x100u);  // cut to the raw data
  EXPECT_FALSE(module->ViewAtRva(data_rva + 0x300, 4, &view, &length)) << "inside the virtual size, past the raw data";
  EXPECT_FALSE(module->ViewAtRva(data_rva, 0, &view, &length));
  // The image size is itself the first RVA past the image, so a view starting there has nothing to
  // show.
  EXPECT_FALSE(module->ViewAtRva(module->image_size(), 4, &view, &length));

  // Without an image size nothing clamps to it.
  Bytes no_size = bytes;
  // SizeOfImage lies at offset 56 of the optional header. With it set to 0 the raw data is still a
  // limit: from 0x1F0 only 0x10 of the 0x40 bytes asked for are left before 0x200.
  install::PutU32(no_size, PeImageBuilder::kOptionalOffset + 56, 0);
  const auto unsized = Open(no_size);
  ASSERT_NE(unsized, nullptr);
  EXPECT_TRUE(unsized->ViewAtRva(data_rva + 0x1F0, 0x40, &view, &length));
  EXPECT_EQ(length, 0x10u);
}

TEST(ResourceKeys, ReadNameArguments) {
  struct Case {
    const char* text;
    bool is_string;
    uint16_t id;
  };
  // A leading # makes a decimal id that stops at the first non-digit and keeps 16 bits: 70000 -
  // 65536 = 4464. Without the #, even digits such as "12" are a name, and the id stays 0.
  const Case cases[] = {{"#0123", false, 123}, {"#", false, 0}, {"#70000", false, 4464},
                        {"#12ab", false, 12},  {"Wave", true, 0}, {"12", true, 0}};
  for (const Case& c : cases) {
    const ResourceKey key = ResourceKey::FromArgument(c.text);
    EXPECT_EQ(key.is_string, c.is_string) << c.text;
    EXPECT_EQ(key.id, c.id) << c.text;
    if (c.is_string) {
      EXPECT_EQ(key.name, c.text);
    }
  }
  // Here the argument is a small integer in place of a string pointer, as with MAKEINTRESOURCE, so
  // it has to be recognised before anything is read through it.
  const ResourceKey five = ResourceKey::FromArgument(os::MakeIntResource(5));
  EXPECT_FALSE(five.is_string);
  EXPECT_EQ(five.id, 5);
  EXPECT_EQ(ResourceCacheKey(ResourceKey::FromArgument("#5")), ResourceCacheKey(five));
  // Cache keys keep the case of a name although the directory lookup ignores it, so two spellings
  // of one resource get separate keys.
  EXPECT_NE(ResourceCacheKey(ResourceKey::Name("Wave")), ResourceCacheKey(ResourceKey::Name("WAVE")));
}

TEST(ResourceDirectory, NamesMatchIgnoringAsciiCaseOnly) {
  PeImageBuilder builder;
  builder.Add(PeName::Text("WAVE"), PeName::Text("Intro"), 0, Bytes{1, 2});
  builder.Add(PeName::Text("WAVE"), PeName::Units(u"caf\u00e9"), 0, Bytes{3});
  const Bytes bytes = builder.Build();
  const auto module = Open(bytes);
  ASSERT_NE(module, nullptr);
  ResourceData data;
  ASSERT_TRUE(module->FindResourceData(ResourceKey::Name("Wave"), ResourceKey::Name("INTRO"), &data, 0));
  EXPECT_EQ(data.size, 2u);
  EXPECT_EQ(data.data[0], 1);
  // A name that is only the beginning of a stored one must not match, so the lengths have to agree
  // as well as the characters.
  EXPECT_FALSE(module->FindResourceData(ResourceKey::Name("Wav"), ResourceKey::Name("Intro"), &data, 0));
  EXPECT_FALSE(module->FindResourceData(ResourceKey::Id(kModuleRcData), ResourceKey::Name("Intro"), &data, 0));
  // A directory name keeps only units below 0x80: the e-acute becomes a question mark.
  EXPECT_TRUE(module->FindResourceData(ResourceKey::Name("wave"), ResourceKey::Name("caf?"), &data, 0));
  const std::vector<ResourceKey> names = module->ListResourceNames(ResourceKey::Name("wave"));
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0].name, "Intro");
  EXPECT_EQ(names[1].name, "caf?");
}

// The installation's art libraries store equal resources once: each entry still reads back its bytes and its
// own code page, and the image holds one copy of the repeated bytes.
TEST(ResourceDirectory, EqualResourcesShareOneStoredCopyAndEachReadsBackAsItself) {
  const Bytes repeated(4096, 0x5A);
  Bytes other = repeated;
  // The two payloads differ in their last byte alone, so sharing on equal length or on an equal
  // beginning would give id 3 the wrong bytes.
  other.back() = 0x5B;
  PeImageBuilder once;
  once.Add(PeName::Id(kModuleRcData), PeName::Id(1), 0, repeated, 1252);
  once.Add(PeName::Id(kModuleRcData), PeName::Id(3), 0, other);
  PeImageBuilder twice;
  twice.Add(PeName::Id(kModuleRcData), PeName::Id(1), 0, repeated, 1252);
  twice.Add(PeName::Id(kModuleRcData), PeName::Id(2), 0, repeated, 1250);
  twice.Add(PeName::Id(kModuleRcData), PeName::Id(3), 0, other);
  const Bytes bytes = twice.Build();
  // The second image has one more entry, which costs some directory bytes. The payload is 4096
  // bytes so that this cost stays well below a second copy, which would break the bound.
  EXPECT_LT(bytes.size(), once.Build().size() + repeated.size()) << "the repeat is stored once";
  const auto module = Open(bytes);
  ASSERT_NE(module, nullptr);
  const struct {
    uint16_t id;
    const Bytes* bytes;
    uint32_t code_page;
  } cases[] = {{1, &repeated, 1252}, {2, &repeated, 1250}, {3, &other, 0}};
  const uint8_t* first = nullptr;
  for (const auto& c : cases) {
    ResourceData data;
    ASSERT_TRUE(module->FindResourceData(ResourceKey::Id(kModuleRcData), ResourceKey::Id(c.id), &data, 0)) << c.id;
    ASSERT_EQ(data.size, c.bytes->size()) << c.id;
    EXPECT_TRUE(std::equal(c.bytes->begin(), c.bytes->end(), data.data)) << c.id;
    EXPECT_EQ(data.code_page, c.code_page) << c.id;
    if (c.id == 1) first = data.data;
    // Equal addresses prove the sharing inside the opened module. This relies on the case for id 1
    // coming before the one for id 2 in the list.
    if (c.id == 2) EXPECT_EQ(data.data, first);
  }
}

TEST(ResourceDirectory, ChoosesTheLanguageAskedForElseTheFirstStored) {
  PeImageBuilder builder;
  builder.Add(PeName::Id(kModuleRcData), PeName::Id(1), 1033, Bytes{0x33}, 1252);
  builder.Add(PeName::Id(kModuleRcData), PeName::Id(1), 0, Bytes{0x00}, 1250);
  // Id 2 has no language 0, so asking for 0 falls back to the first entry stored. 1033 is added
  // before the lower 1031 so that choosing the lowest number would fail.
  builder.Add(PeName::Id(kModuleRcData), PeName::Id(2), 1033, Bytes{0x33});
  builder.Add(PeName::Id(kModuleRcData), PeName::Id(2), 1031, Bytes{0x31});
  const Bytes bytes = builder.Build();
  const auto module = Open(bytes);
  ASSERT_NE(module, nullptr);
  ResourceData data;
  ASSERT_TRUE(module->FindResourceData(ResourceKey::Id(kModuleRcData), ResourceKey::Id(1), &data, 0));
  EXPECT_EQ(data.language, 0);
  EXPECT_EQ(data.data[0], 0x00);
  EXPECT_EQ(data.code_page, 1250u);
  ASSERT_TRUE(module->FindResourceData(ResourceKey::Id(kModuleRcData), ResourceKey::Id(2), &data, 0));
  EXPECT_EQ(data.language, 1033);
  EXPECT_EQ(data.data[0], 0x33);
  ASSERT_TRUE(module->FindResourceData(ResourceKey::Id(kModuleRcData), ResourceKey::Id(2), &data, 1031));
  EXPECT_EQ(data.language, 1031);
}

// A type table at 0 whose entries all lead to one name table holding one data entry; the wanted type 6
// is the last id entry, so a lookup reaches it only when the whole table is read.
Bytes WideTypeTable(uint16_t named, uint16_t ids, uint32_t rva) {
  const uint32_t count = uint32_t{named} + ids;
  // A table is a 16-byte header followed by 8-byte entries. With 70000 entries the name table
  // starts at 560016, and the language table and the data entry follow at steps of 24, the size of
  // a table with one entry.
  const uint32_t name_table = 16 + 8 * count;
  const uint32_t language_table = name_table + 24;
  const uint32_t entry = language_table + 24;
  const uint32_t string = entry + 16;
  const uint32_t data = string + 4;
  Bytes out(data + 4, 0);
  install::PutU16(out, 12, named);
  install::PutU16(out, 14, ids);
  for (uint32_t i = 0; i < count; ++i) {
    const bool is_named = i < named;
    // The high bit marks the name field as the offset of a counted string, and the named entries
    // share the one string "X". Ids are 1 except for the last, which is the wanted type.
    install::PutU32(out, 16 + 8 * i, is_named ? 0x80000000u | string : (i + 1 == count ? kModuleStrings : 1));
    // In the second field the high bit means that the offset leads to a further table. The
    // language entry below leaves it clear, which makes its target a data entry.
    install::PutU32(out, 20 + 8 * i, 0x80000000u | name_table);
  }
  install::PutU16(out, name_table + 14, 1);
  install::PutU32(out, name_table + 16, 1);
  install::PutU32(out, name_table + 20, 0x80000000u | language_table);
  install::PutU16(out, language_table + 14, 1);
  install::PutU32(out, language_table + 20, entry);
  // Table offsets count from the start of the directory, but a data entry holds an RVA, so the
  // section's own address has to be added.
  install::PutU32(out, entry, rva + data);
  install::PutU32(out, entry + 4, 4);
  install::PutU16(out, string, 1);
  install::PutU16(out, string + 2, 'X');
  return out;
}

TEST(ResourceDirectory, RefusesATableOfMoreThan70000Entries) {
  struct Case {
    uint16_t named;
    uint16_t ids;
    bool usable;
  };
  // Both counts fit 16 bits but their sums do not: 70000 would shrink to 4464 and the lookup would
  // stop before the last entry. The limit itself is still accepted.
  for (const Case c : {Case{40000, 30000, true}, Case{40000, 40000, false}}) {
    PeImageBuilder builder;
    // The table contains its own address, so the RVA is asked of the builder before the section is
    // set.
    builder.SetRawResourceSection(WideTypeTable(c.named, c.ids, builder.ResourceRva()));
    const Bytes bytes = builder.Build();
    const auto module = Open(bytes);
    ASSERT_NE(module, nullptr);
    ResourceData data;
    EXPECT_EQ(module->FindResourceData(ResourceKey::Id(kModuleStrings), ResourceKey::Id(1), &data, 0), c.usable)
        << c.named << " + " << c.ids;
  }
}

TEST(ResourceDirectory, HostileOffsetsFailTheLookupOnly) {
  PeImageBuilder builder;
  builder.Add(PeName::Id(kModuleRcData), PeName::Id(1), 0, Bytes{1, 2, 3, 4});
  const Bytes good = builder.Build();
  const uint32_t dir = builder.ResourceFileOffset();
  // The layout: type table at 0 (one entry), name table at 24, language table at 48, data entry at 72.
  struct Case {
    const char* what;
    uint32_t at;
    uint32_t value;
  };
  // The entries' target fields lie 20 bytes into the tables: dir + 20 leads from the type to the
  // name table, dir + 68 from the language to the data entry. The last case points the language
  // entry back at its own table at 48, which would never end if the walk did not limit its depth.
  const Case cases[] = {
      {"type table counts past the directory", dir + 14, 0xFFFF},
      {"subdirectory offset past the directory", dir + 20, 0xFFFFFFFFu},
      {"name table offset wraps", dir + 20, 0x80000000u | 0x7FFFFFF8u},
      {"language entry offset past the directory", dir + 48 + 20, 0x7FFFFFF0u},
      {"data RVA unmapped", dir + 72, 0x7FFF0000u},
      {"data size past the file", dir + 76, 0xFFFFFFF0u},
      {"a fourth level that nests again", dir + 48 + 20, 0x80000000u | 48},
  };
  for (const Case& c : cases) {
    Bytes bytes = good;
    install::PutU32(bytes, c.at, c.value);
    const auto module = Open(bytes);
    // Damage inside the directory must not stop the module from opening, since the tables are
    // checked during a lookup.
    ASSERT_NE(module, nullptr) << c.what;
    ResourceData data;
    EXPECT_FALSE(module->FindResourceData(ResourceKey::Id(kModuleRcData), ResourceKey::Id(1), &data, 0)) << c.what;
  }
  // A directory declared larger than the file is read only as far as the file goes.
  Bytes oversized = good;
  install::PutU32(oversized, PeImageBuilder::kOptionalOffset + 96 + 20, 0xFFFFFFFFu);
  const auto module = Open(oversized);
  ASSERT_NE(module, nullptr);
  ResourceData data;
  EXPECT_TRUE(module->FindResourceData(ResourceKey::Id(kModuleRcData), ResourceKey::Id(1), &data, 0));
}

TEST(StringTables, FindTheBlockAndIndexOfAnId) {
  PeImageBuilder builder;
  std::vector<std::u16string> block2(16);
  block2[1] = u"Seventeen";
  block2[2] = u"caf\u00e9 \u0410";
  // Block n holds the ids from (n - 1) * 16 on, so id 17 is index 1 of block 2, id 32 is index 0
  // of block 3, and id 100 would need block 7.
  builder.Add(PeName::Id(kModuleStrings), PeName::Id(2), 0, install::StringTableBlock(block2));
  std::vector<std::u16string> empty_at_one(16);
  empty_at_one[0] = u"zero";
  builder.Add(PeName::Id(kModuleStrings), PeName::Id(3), 0, install::StringTableBlock(empty_at_one));
  const Bytes bytes = builder.Build();
  const auto module = Open(bytes);
  ASSERT_NE(module, nullptr);
  std::string text;
  ASSERT_TRUE(module->LoadStringText(17, &text));
  EXPECT_EQ(text, "Seventeen");
  ASSERT_TRUE(module->LoadStringText(18, &text));
  EXPECT_EQ(text, "caf\xE9 ?");  // strings keep units below 0x100
  EXPECT_TRUE(module->LoadStringText(32, &text));
  EXPECT_FALSE(module->LoadStringText(33, &text)) << "an empty string";
  // The text still held "zero" from id 32, so this shows that a failed load clears the caller's
  // string.
  EXPECT_TRUE(text.empty());
  EXPECT_FALSE(module->LoadStringText(100, &text)) << "a missing block";
}

TEST(StringTables, RefuseStringsThatRunPastTheBlock) {
  PeImageBuilder builder;
  Bytes block = install::StringTableBlock({u"a", u"bb"});
  Bytes short_block = block;
  // The string "a" takes 4 bytes with its length word. Two more bytes keep the length of "bb" and
  // drop its characters, so id 0 still loads while id 1 fails.
  short_block.resize(4 + 2);  // the second length word, but not its string
  Bytes huge_length = block;
  // A length of 0xFFFF units claims 131070 bytes, far more than the block has. As block 2 it is
  // reached through id 16.
  install::PutU16(huge_length, 0, 0xFFFF);
  builder.Add(PeName::Id(kModuleStrings), PeName::Id(1), 0, short_block);
  builder.Add(PeName::Id(kModuleStrings), PeName::Id(2), 0, huge_length);
  // One byte is not even a whole length word, so id 32, the first string of block 3, has to fail
  // before its length is read.
  builder.Add(PeName::Id(kModuleStrings), PeName::Id(3), 0, Bytes{1});
  const Bytes bytes = builder.Build();
  const auto module = Open(bytes);
  ASSERT_NE(module, nullptr);
  std::string text;
  EXPECT_TRUE(module->LoadStringText(0, &text));
  EXPECT_FALSE(module->LoadStringText(1, &text));
  EXPECT_FALSE(module->LoadStringText(16, &text));
  EXPECT_FALSE(module->LoadStringText(32, &text));
}

}  // namespace
}  // namespace qor::minwin
