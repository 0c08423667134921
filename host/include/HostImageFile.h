// Pictures written for people to look at: an RGB image as a PNG file (or a JPEG one for a name ending
// in .jpg or .jpeg), and read back, on the libraries made for the job.
#pragma once

#include <string>
#include <vector>

#include "MacTypes.h"

namespace kvh {

struct HostImage {
    int width = 0, height = 0;
    std::vector<UInt8> rgb; // three bytes a pixel (red, green, blue), rows from the top

    const UInt8* Pixel(int x, int y) const {
        return rgb.data() + (size_t(y) * size_t(width) + size_t(x)) * 3;
    }
};

// False, with why, when the image is empty or the file cannot be written (a partial file is removed).
bool WriteImageFile(const std::string& localPath, const HostImage& image, std::string& error);
// A PNG or JPEG file (by its name, as WriteImageFile chooses) read back into RGB.
bool ReadImageFile(const std::string& localPath, HostImage& image, std::string& error);

} // namespace kvh
