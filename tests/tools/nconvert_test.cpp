#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include <sys/wait.h>

#include "tests/support/temp_folder.hpp"
#include "tests/tools/bitmap_files.hpp"
#include "tools/nconvert_bmp.hpp"
#include "tools/nconvert_command.hpp"
#include "tools/nconvert_palette.hpp"
#include "tools/nconvert_png.hpp"

namespace {

using test_support::BmpLayout;
using test_support::MakeBmp;
using test_support::ReadBytes;
using test_support::TempFolder;
using test_support::WriteBytes;

// A picture of `width` x `height` whose pixel colours come from `colour(x, y)`.
template <typename F>
tools::RgbImage Picture(int width, int height, F colour) {
  tools::RgbImage image{width, height, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) image.pixels.push_back(colour(x, y));
  }
  return image;
}

// Three colours in an odd width, so 24-bit rows carry padding.
tools::RgbImage SmallPicture() {
  return Picture(3, 2, [](int x, int y) {
    return std::array<std::uint32_t, 3>{0xFF0000, 0x00FF00, 0x123456}[(x + y) % 3];
  });
}

// 1200 different colours: more than a palette holds.
tools::RgbImage RichPicture() {
  return Picture(40, 30, [](int x, int y) {
    return static_cast<std::uint32_t>(x * 6) << 16 | static_cast<std::uint32_t>(y * 8) << 8 |
           static_cast<std::uint32_t>((x * 7 + y * 3) % 256);
  });
}

std::uint32_t Expand(const tools::IndexedImage& image, std::size_t i) {
  return image.palette[image.indices[i]];
}

int ChannelError(std::uint32_t a, std::uint32_t b) {
  int worst = 0;
  for (int shift : {0, 8, 16}) {
    worst = std::max(
        worst, std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)));
  }
  return worst;
}

struct LayoutCase {
  const char* name;
  BmpLayout layout;
};

class BmpLayouts : public testing::TestWithParam<LayoutCase> {};

TEST_P(BmpLayouts, ReadGivesThePixelsTopRowFirst) {
  const tools::RgbImage picture = SmallPicture();
  auto read = tools::ReadBmp(MakeBmp(picture, GetParam().layout));
  ASSERT_TRUE(std::holds_alternative<tools::RgbImage>(read)) << std::get<std::string>(read);
  const auto& image = std::get<tools::RgbImage>(read);
  EXPECT_EQ(image.width, 3);
  EXPECT_EQ(image.height, 2);
  EXPECT_EQ(image.pixels, picture.pixels);
}

const LayoutCase kLayouts[] = {
    {"Bits24BottomUp", {24, false, false}},     {"Bits24TopDown", {24, true, false}},
    {"Bits32BottomUp", {32, false, false}},     {"Bits32TopDown", {32, true, false}},
    {"Bits32WithRgbaMasks", {32, false, true}},
};

INSTANTIATE_TEST_SUITE_P(Cases, BmpLayouts, testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

struct BadBmpCase {
  const char* name;
  std::string (*make)();
  const char* reason;
};

class BadBitmaps : public testing::TestWithParam<BadBmpCase> {};

TEST_P(BadBitmaps, AreRefusedWithAReason) {
  auto read = tools::ReadBmp(GetParam().make());
  ASSERT_TRUE(std::holds_alternative<std::string>(read));
  EXPECT_EQ(std::get<std::string>(read), GetParam().reason);
}

std::string Valid() { return MakeBmp(SmallPicture()); }
std::string With(std::size_t at, std::uint32_t value) {
  std::string bmp = Valid();
  test_support::PutU32(bmp, at, value);
  return bmp;
}

const BadBmpCase kBadBitmaps[] = {
    {"Empty", [] { return std::string(); }, "not a BMP file"},
    {"OtherFormat", [] { return std::string("\x89PNG\r\n\x1a\n and more bytes"); },
     "not a BMP file"},
    {"CutInTheHeader", [] { return Valid().substr(0, 30); }, "truncated BMP header"},
    {"CutInThePixels", [] { return Valid().substr(0, Valid().size() - 5); },
     "truncated BMP pixel data"},
    {"CoreHeader", [] { return With(14, 12); }, "unsupported BMP header of 12 bytes"},
    {"EightBits", [] { return With(28, 8); },
     "unsupported BMP of 8 bits per pixel (24 or 32 needed)"},
    {"RunLengthCompressed", [] { return With(30, 1); }, "compressed BMP not supported"},
    {"MasksOn24Bits", [] { return With(30, 3); }, "unsupported BMP colour masks"},
    {"ZeroWidth", [] { return With(18, 0); }, "BMP without pixels"},
    {"NegativeWidth", [] { return With(18, 0xFFFFFFFD); }, "BMP without pixels"},
    {"HugeDimensions", [] { return With(22, 0x7FFFFFFF); }, "BMP too large (3 x 2147483647)"},
    {"MostNegativeHeight", [] { return With(22, 0x80000000); }, "BMP too large (3 x 2147483648)"},
    {"PixelOffsetPastTheEnd", [] { return With(10, 0xFFFFFF00); }, "truncated BMP pixel data"},
};

INSTANTIATE_TEST_SUITE_P(Cases, BadBitmaps, testing::ValuesIn(kBadBitmaps),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReduceColours, FewColoursKeepTheirExactPalette) {
  const tools::RgbImage picture = SmallPicture();
  const tools::IndexedImage indexed = tools::ReduceColours(picture, 256);
  EXPECT_EQ(indexed.palette.size(), 3u);
  for (std::size_t i = 0; i < picture.pixels.size(); ++i)
    EXPECT_EQ(Expand(indexed, i), picture.pixels[i]);
}

TEST(ReduceColours, RichPictureFitsThePaletteAndStaysClose) {
  const tools::RgbImage picture = RichPicture();
  for (const int colours : {256, 16}) {
    const tools::IndexedImage indexed = tools::ReduceColours(picture, colours);
    EXPECT_LE(indexed.palette.size(), static_cast<std::size_t>(colours));
    EXPECT_GT(indexed.palette.size(), static_cast<std::size_t>(colours) / 2);
    long long total_error = 0;
    for (std::size_t i = 0; i < picture.pixels.size(); ++i)
      total_error += ChannelError(Expand(indexed, i), picture.pixels[i]);
    const double mean_error =
        static_cast<double>(total_error) / static_cast<double>(picture.pixels.size());
    // A 256-colour palette over this ramp leaves a few levels; 16 colours a few tens.
    EXPECT_LT(mean_error, colours == 256 ? 8.0 : 40.0) << colours;
  }
}

TEST(EncodePng, RoundTripsThroughAStrictReader) {
  const tools::IndexedImage indexed = tools::ReduceColours(RichPicture(), 256);
  auto read = test_support::ReadPalettePng(tools::EncodePng(indexed));
  ASSERT_TRUE(std::holds_alternative<tools::IndexedImage>(read)) << std::get<std::string>(read);
  const auto& back = std::get<tools::IndexedImage>(read);
  EXPECT_EQ(back.width, indexed.width);
  EXPECT_EQ(back.height, indexed.height);
  EXPECT_EQ(back.palette, indexed.palette);
  EXPECT_EQ(back.indices, indexed.indices);
}

struct PngNameCase {
  const char* input;
  const char* png;
};

class PngNames : public testing::TestWithParam<PngNameCase> {};

TEST_P(PngNames, ReplaceTheFileNamesExtension) {
  EXPECT_EQ(tools::PngNameFor(GetParam().input), GetParam().png);
}

INSTANTIATE_TEST_SUITE_P(Cases, PngNames,
                         testing::Values(PngNameCase{"/shots/pass.bmp", "/shots/pass.png"},
                                         PngNameCase{"/a.b/pass", "/a.b/pass.png"},
                                         PngNameCase{"pass.KSS.bmp", "pass.KSS.png"},
                                         PngNameCase{"/my shots/x;y.BMP", "/my shots/x;y.png"}));

// The built program, run as the screenshot runs it; stdout and stderr kept apart.
struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};

// `limit_prefix` runs before the program in the same shell (a file size limit, say).
ProgramRun RunProgram(const TempFolder& folder, const std::vector<std::string>& args,
                      const std::string& limit_prefix = "") {
  std::string command = limit_prefix + "'" NCONVERT_PATH "'";
  for (const std::string& arg : args) command += " '" + arg + "'";
  command += " >'" + folder.File("out.txt") + "' 2>'" + folder.File("err.txt") + "'";
  const int raw = std::system(command.c_str());
  ProgramRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadBytes(folder.File("out.txt")),
                 ReadBytes(folder.File("err.txt"))};
  std::filesystem::remove(folder.File("out.txt"));
  std::filesystem::remove(folder.File("err.txt"));
  return run;
}

std::vector<std::string> ScreenshotArgs(const std::string& bitmap) {
  return {"-out", "png", "-colors", "256", "-quiet", "-D", bitmap};
}

std::size_t FileCount(const TempFolder& folder) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder.Path()),
                                                std::filesystem::directory_iterator()));
}

TEST(NconvertProgram, ConvertsTheScreenshotAndDeletesTheBitmap) {
  TempFolder folder;
  const std::string bitmap = folder.File("my pass.bmp");
  const tools::RgbImage picture = RichPicture();
  WriteBytes(bitmap, MakeBmp(picture, {32, true, false}));

  const ProgramRun run = RunProgram(folder, ScreenshotArgs(bitmap));

  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out + run.err, "");  // -quiet
  EXPECT_FALSE(std::filesystem::exists(bitmap));
  auto read = test_support::ReadPalettePng(ReadBytes(folder.File("my pass.png")));
  ASSERT_TRUE(std::holds_alternative<tools::IndexedImage>(read)) << std::get<std::string>(read);
  const auto& png = std::get<tools::IndexedImage>(read);
  EXPECT_EQ(png.width, picture.width);
  EXPECT_EQ(png.height, picture.height);
  EXPECT_LE(png.palette.size(), 256u);
  EXPECT_EQ(FileCount(folder), 1u);  // no temporary file left
}

// A disk that fills up while the PNG is written (here a file size limit of 1 KiB, whose
// failure is reported like a full disk's): the reason is named, the bitmap and any older PNG
// stay, and no temporary file is left.
TEST(NconvertProgram, FailedWriteNamesItsReasonAndKeepsTheBitmap) {
  TempFolder folder;
  const std::string bitmap = folder.File("pass.bmp");
  WriteBytes(bitmap, MakeBmp(RichPicture(), {32, true, false}));
  const ProgramRun run = RunProgram(folder, ScreenshotArgs(bitmap), "trap '' XFSZ; ulimit -f 1; ");
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.err.find("cannot write " + folder.File("pass.png") + ": File too large"),
            std::string::npos)
      << run.err;
  EXPECT_TRUE(std::filesystem::exists(bitmap));
  EXPECT_EQ(FileCount(folder), 1u);
}

TEST(NconvertProgram, WithoutQuietReportsOneLineAndWithoutDKeepsTheBitmap) {
  TempFolder folder;
  const std::string bitmap = folder.File("pass.bmp");
  WriteBytes(bitmap, MakeBmp(SmallPicture()));
  const ProgramRun run = RunProgram(folder, {"-out", "png", "-colors", "256", bitmap});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, bitmap + " => " + folder.File("pass.png") + " (3 colours)\n");
  EXPECT_TRUE(std::filesystem::exists(bitmap));
}

TEST(NconvertProgram, TruncatedBitmapFailsAndIsKept) {
  TempFolder folder;
  const std::string bitmap = folder.File("pass.bmp");
  const std::string bytes = MakeBmp(RichPicture()).substr(0, 500);
  WriteBytes(bitmap, bytes);

  const ProgramRun run = RunProgram(folder, ScreenshotArgs(bitmap));

  EXPECT_EQ(run.status, tools::kConvertFailed);
  EXPECT_EQ(run.err, "nconvert: " + bitmap + ": truncated BMP pixel data\n");
  EXPECT_EQ(ReadBytes(bitmap), bytes);
  EXPECT_EQ(FileCount(folder), 1u);
}

struct UnreadableCase {
  const char* name;
  // Puts the input in place and gives its path.
  std::string (*arrange)(const TempFolder& folder);
  const char* reason;
};

class NconvertUnreadableInput : public testing::TestWithParam<UnreadableCase> {};

TEST_P(NconvertUnreadableInput, FailsWithTheReasonAndWritesNothing) {
  TempFolder folder;
  const std::string input = GetParam().arrange(folder);
  const std::size_t files = FileCount(folder);
  const ProgramRun run = RunProgram(folder, ScreenshotArgs(input));
  EXPECT_EQ(run.status, tools::kConvertFailed);
  EXPECT_EQ(run.err, "nconvert: cannot read " + input + ": " + GetParam().reason + "\n");
  EXPECT_EQ(FileCount(folder), files);
}

const UnreadableCase kUnreadableCases[] = {
    {"Missing", [](const TempFolder& d) { return d.File("none.bmp"); },
     "No such file or directory"},
    {"Folder",
     [](const TempFolder& d) {
       std::filesystem::create_directory(d.File("dir.bmp"));
       return d.File("dir.bmp");
     },
     "Is a directory"},
    {"LargerThanAnyBitmap",
     [](const TempFolder& d) {
       WriteBytes(d.File("big.bmp"), "BM");
       std::filesystem::resize_file(d.File("big.bmp"), std::uintmax_t{3} << 30);  // sparse
       return d.File("big.bmp");
     },
     "file too large for a BMP"},
};

INSTANTIATE_TEST_SUITE_P(Cases, NconvertUnreadableInput, testing::ValuesIn(kUnreadableCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NconvertProgram, UnwritablePngFailsAndKeepsTheBitmap) {
  TempFolder folder;
  const std::string bitmap = folder.File("pass.bmp");
  WriteBytes(bitmap, MakeBmp(SmallPicture()));
  std::filesystem::create_directory(
      folder.File("pass.png"));  // the output name is taken by a folder
  const ProgramRun run = RunProgram(folder, ScreenshotArgs(bitmap));
  EXPECT_EQ(run.status, tools::kConvertFailed);
  EXPECT_TRUE(run.err.starts_with("nconvert: cannot write " + folder.File("pass.png")));
  EXPECT_TRUE(std::filesystem::exists(bitmap));
  EXPECT_EQ(FileCount(folder), 2u);
}

struct UsageCase {
  const char* name;
  std::vector<std::string> args;
  const char* reason;
};

class NconvertUsage : public testing::TestWithParam<UsageCase> {};

TEST_P(NconvertUsage, RefusesWhatItDoesNotUnderstandAndTouchesNothing) {
  TempFolder folder;
  const std::string bitmap = folder.File("pass.bmp");
  WriteBytes(bitmap, MakeBmp(SmallPicture()));
  std::vector<std::string> args = GetParam().args;
  for (std::string& arg : args) {
    if (arg == "FILE") arg = bitmap;
  }
  const ProgramRun run = RunProgram(folder, args);
  EXPECT_EQ(run.status, tools::kUsageError);
  EXPECT_EQ(run.err, std::string("nconvert: ") + GetParam().reason + "\n");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(FileCount(folder), 1u);
}

const UsageCase kUsageCases[] = {
    {"OtherOption",
     {"-out", "png", "-resize", "10", "10", "FILE"},
     "unsupported option -resize (usage: nconvert -out png -colors N -quiet -D FILE.bmp)"},
    {"OtherFormat", {"-out", "jpeg", "FILE"}, "only -out png is supported"},
    {"TooManyColours",
     {"-out", "png", "-colors", "300", "FILE"},
     "-colors needs a number from 1 to 256"},
    {"ColoursNotANumber",
     {"-out", "png", "-colors", "many", "FILE"},
     "-colors needs a number from 1 to 256"},
    {"NoFormat", {"-colors", "256", "FILE"}, "missing -out png"},
    {"NoFile", {"-out", "png", "-quiet", "-D"}, "no input file"},
    {"TwoFiles", {"-out", "png", "FILE", "FILE"}, "only one input file is supported"},
};

INSTANTIATE_TEST_SUITE_P(Cases, NconvertUsage, testing::ValuesIn(kUsageCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
