// The bundled sample picture is what its recipe makes (LUMO_UPDATE_GOLDEN=1
// writes it again), and the host reads it back byte for byte.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/image_files.h"
#include "tests/support/sample_picture.h"

namespace {

const std::string kSample = std::string(SAMPLES_DIR) + "/torvalen_sample.png";

// The recipe as a host frame (alpha, red, green, blue).
std::vector<PF_Pixel> recipePixels()
{
    const std::vector<uint8_t> rgba = sample_picture::rgba();
    std::vector<PF_Pixel> pixels(rgba.size() / 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = PF_Pixel{rgba[i * 4 + 3], rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2]};
    return pixels;
}

}  // namespace

TEST(SamplePicture, IsWhatItsRecipeMakes)
{
    std::vector<PF_Pixel> pixels = recipePixels();
    if (std::getenv("LUMO_UPDATE_GOLDEN")) {
        const PF_LayerDef frame{pixels.data(), sample_picture::kWidth * 4, sample_picture::kWidth,
                                sample_picture::kHeight};
        std::string problem;
        ASSERT_TRUE(writeFramePng(kSample, frame, &problem)) << problem;
    }
    HostPicture picture;
    std::string problem;
    ASSERT_TRUE(readPictureFile(kSample, &picture, &problem)) << problem;
    ASSERT_EQ(picture.width, sample_picture::kWidth);
    ASSERT_EQ(picture.height, sample_picture::kHeight);
    size_t differing = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        const PF_Pixel& a = pixels[i];
        const PF_Pixel& b = picture.pixels[i];
        differing += a.alpha != b.alpha || a.red != b.red || a.green != b.green || a.blue != b.blue;
    }
    EXPECT_EQ(differing, 0u);
}
