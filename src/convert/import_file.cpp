/*
 * Rewrites a resource file's textures from edited pictures found where a conversion into the
 * import folder would have put them. `importedReport` runs a `FileImport`, which reads the file's
 * meta data, walks its objects and, for each texture with pixel data, has every image type that
 * serves the texture's kind produce its pictures in memory. It compares each such picture with the
 * one on disk of the same name. The images that differ are gathered per texture into
 * `replacements_`, and once the walk ends without failure they are patched into a copy of the
 * whole file written below the output folder. With --list nothing is written, and each texture's
 * row tells what an import would do.
 */
#include "convert/import_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "convert/described_row.h"
#include "convert/output_naming.h"
#include "convert/root_folder.h"
#include "patch/texture_walk.h"
#include "lumenpull/error.h"
#include "output/folders.h"
#include "output/output_file.h"
#include "patch/resource_patch.h"
#include "pictures/picture.h"
#include "pixels/pixel_format.h"
#include "pixels/texture_flags.h"
#include "pixels/texture_image.h"
#include "resource/object_walk.h"
#include "resource/resource_file.h"
#include "stream/open_stream.h"
#include "unpack/mip_chain.h"
#include "unpack/pixel_unpacking.h"
#include "writers/image_writer.h"

namespace lumenpull {
namespace {

// The types a picture of one kind may be given in, in the order they are
// looked for: the one -t chose, then every other type that serves the kind.
std::vector<ImageType> lookupOrder(const ImageTypes& types, bool highDynamicRange) {
    // The type -t chose comes first, so an edited picture of that type wins over the same image
    // edited in another type. For example, with Png chosen for eight-bit pictures, the order is
    // Png, then whichever of Tga, Dds, Hdr and Exr have writers serving eight-bit pictures.
    std::vector<ImageType> order{types.forKind(highDynamicRange ? ImageKind::HighDynamicRange : ImageKind::EightBit)};
    for (const ImageType type : {ImageType::Tga, ImageType::Png, ImageType::Dds, ImageType::Hdr, ImageType::Exr}) {
        const ImageWriter& writer = imageWriter(type);
        // Skipping the chosen type keeps it from being looked up twice.
        if ((highDynamicRange ? writer.highDynamicRange : writer.eightBit) && type != order.front()) {
            order.push_back(type);
        }
    }
    return order;
}

struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Whether anything is there to read under the name: a name that cannot be
// opened for another reason than its absence is read, and fails there.
bool pictureThere(const std::string& path) {
    // If the name fails to open for any reason but ENOENT, it counts as there, so the later read
    // fails with that reason instead of the picture being passed over without a word.
    const std::unique_ptr<std::FILE, FileClose> file(std::fopen(path.c_str(), "rb"));
    return file || errno != ENOENT;
}

std::vector<uint8_t> wholeFile(const std::string& path) {
    const std::unique_ptr<std::FILE, FileClose> file(std::fopen(path.c_str(), "rb"));
    if (!file) throw Error(std::string("error opening reading stream: ") + std::strerror(errno));
    std::vector<uint8_t> bytes;
    uint8_t piece[65536];
    // Reads in 64 KiB pieces until `fread` gives nothing. `ferror` then tells a read failure apart
    // from the end of the file.
    for (std::size_t got; (got = std::fread(piece, 1, sizeof piece, file.get())) != 0;) {
        bytes.insert(bytes.end(), piece, piece + got);
    }
    if (std::ferror(file.get())) throw Error("Error reading the resource file");
    return bytes;
}

bool samePixels(const Image& a, const Image& b) {
    // The floats are compared byte for byte, so 0.0 and -0.0 differ here, and a NaN equals only a
    // NaN with the same bits.
    return a.shape.width == b.shape.width && a.shape.height == b.shape.height && a.shape.layout == b.shape.layout &&
           a.bytes == b.bytes && a.floats.size() == b.floats.size() &&
           (a.floats.empty() || std::memcmp(a.floats.data(), b.floats.data(), a.floats.size() * sizeof(float)) == 0);
}

bool sameLevels(const StoredLevels& a, const StoredLevels& b) {
    // Levels are equal only with the same format, the same count, and each level equal in size and
    // bytes, taken in order.
    if (a.format != b.format || a.levels.size() != b.levels.size()) return false;
    for (std::size_t i = 0; i < a.levels.size(); ++i) {
        if (a.levels[i].width != b.levels[i].width || a.levels[i].height != b.levels[i].height ||
            a.levels[i].bytes != b.levels[i].bytes) {
            return false;
        }
    }
    return true;
}

std::string sizeText(const ImageShape& shape) {
    return std::to_string(shape.width) + "x" + std::to_string(shape.height);
}

// The edited picture chosen for one image.
struct Edited {
    std::string name;
    ReplacementImage image;
};

enum class TextureState { Replace, Same, NoImage };

const char* stateText(TextureState state) {
    switch (state) {
        case TextureState::Replace: return "replace";
        case TextureState::Same: return "same";
        case TextureState::NoImage: return "no image";
    }
    // Reached only for a value outside the three named states.
    return "";
}

class FileImport {
public:
    FileImport(const std::string& path, const std::string& input, const ToolOptions& options, BufferPool& buffers)
        : input_(input), options_(options), buffers_(buffers) {
        report_.path = path;
        report_.imported = true;
    }

    FileReport run(ImageOutput& output) {
        const std::string& path = report_.path;
        if (options_.root) {
            belowRoot_ = pathBelowRoot(path, *options_.root);
            // A path outside the root, or with nothing below it, has no mirrored name for its
            // pictures, so the file fails before it is opened.
            if (!belowRoot_ || belowRoot_->empty()) return failed("not below --root " + options_.root->given);
        }
        std::unique_ptr<Stream> stream;
        try {
            // `Error` is caught before `std::exception` so that the library's own errors get the
            // stage prefix, while any other exception keeps its bare text.
            stream = OpenStream(path, "r", 1, true, true);
        } catch (const Error& error) {
            return failed(std::string("error opening reading stream: ") + error.what());
        } catch (const std::exception& error) {
            return failed(error.what());
        }
        report_.bytesRead = stream->Size();  // for the progress display, as a conversion counts it
        ResourceFile file;
        try {
            file.ReadMetaData(*stream, ReadDepth::Full);
        } catch (const Error& error) {
            return failed(std::string("error reading meta data: ") + error.what());
        } catch (const std::exception& error) {
            return failed(error.what());
        }
        try {
            importObjects(*stream, file);
            // A file is written again only when nothing failed, this is not a listing, and at
            // least one texture changed. A file whose pictures are all unchanged is never copied.
            if (!report_.failed && !options_.listOnly && !replacements_.empty()) writePatched(output);
        } catch (const std::exception& error) {
            return failed(error.what());
        }
        return std::move(report_);
    }

private:
    // Clears `replaced` so a failed file names no textures as replaced. Moves `report_` out, so
    // the import must not be used after this.
    FileReport failed(std::string text) {
        report_.failureKind = failureKindOf(text);
        report_.outcome = std::move(text);
        report_.failed = true;
        report_.replaced.clear();
        return std::move(report_);
    }

    void importObjects(Stream& stream, ResourceFile& file) {
        ObjectWalk walk(file, stream);
        const uint64_t texturesFound = walk.MakeObjects();
        report_.textures = texturesFound;
        if (texturesFound == 0) {
            report_.outcome = "no textures found";
            return;
        }
        // The edited pictures carry the names a conversion into the import folder gives.
        base_ = belowRoot_ ? mirroredImageBase(*belowRoot_, *options_.importFolder, options_.noBig)
                           : imageBase(input_, report_.path, options_.importFolder, options_.noBig);
        // Pictures get numbers only when the file has more than one texture, as in a conversion.
        numbered_ = texturesFound > 1;
        std::size_t position = 0;  // in file order, every texture counted
        for (;;) {
            // The buffer is borrowed from the pool for each body and given back before the loop
            // can end, even on the last call that finds no body.
            std::vector<uint8_t> storedRoom = buffers_.storedRoom();
            const std::optional<BodyRecord> body = walk.NextBody(storedRoom);
            buffers_.keep(std::move(storedRoom));
            if (!body) break;
            CBaseTexture* texture = body->texture();
            if (texture == nullptr) continue;
            // `position` counts every texture, those without pixel data included. It is the
            // position the patch uses to find the texture, while `textureIndex_` numbers only the
            // textures that reach a writer.
            const std::size_t texturePosition = position++;
            uint16_t layoutWord = 0;
            // A texture whose body holds no pixels takes them from a block after it. A nonzero
            // layout word read there later marks the pixels as shared-exponent.
            if (texture->pixelData.empty()) layoutWord = readTrailingPixelBlock(stream, texture->pixelData);
            TextureRow row = describedRow(*texture, *body->type);
            if (texture->pixelData.empty()) {
                row.skipped = true;
                if (const auto format = normaliseStoredFormat(row.storedCode, file.FormatVersion())) {
                    row.canonicalFormat = format->canonical;
                }
                row.importState = "no pixel data";
                // A texture still without pixels is left alone. Only a listing shows its row.
                if (options_.listOnly) report_.rows.push_back(std::move(row));
                continue;
            }
            row.storedBytes = texture->pixelData.size();
            const auto format = normaliseStoredFormat(row.storedCode, file.FormatVersion());
            if (!format) {
                // As a conversion does: the file ends here.
                const std::string outcome = "Invalid texture format " + std::to_string(row.storedCode);
                // In a listing, the last row shows why the file stopped. Returning here means the
                // file is not patched.
                if (options_.listOnly) {
                    row.importState = outcome;
                    report_.rows.push_back(std::move(row));
                }
                report_.outcome = outcome;
                report_.failed = true;
                report_.failureKind = FailureKind::Unsupported;
                return;
            }
            row.canonicalFormat = format->canonical;
            if (numbered_) row.number = textureIndex_++;
            TextureReplacement replacement;
            replacement.texture = texturePosition;
            try {
                const TextureState state = importTexture(*texture, *format, layoutWord, row, replacement);
                row.importState = stateText(state);
                if (state == TextureState::Replace) {
                    // With a single texture, `number` is empty and 0 is recorded.
                    report_.replaced.push_back(row.number.value_or(0));
                    replacements_.push_back(std::move(replacement));
                }
            } catch (const Error& error) {
                // A listing tells, texture by texture, why; an import stops the file.
                if (!options_.listOnly) throw;
                // The row takes the error text and the walk goes on to the next texture.
                row.importState = error.what();
            }
            if (options_.listOnly) report_.rows.push_back(std::move(row));
        }
        // For example, a listing of a file with 3 textures, one of them changed, reads "3
        // texture(s), 1 to replace".
        report_.outcome = options_.listOnly ? std::to_string(texturesFound) + " texture(s), " +
                                                  std::to_string(replacements_.size()) + " to replace"
                                            : std::to_string(replacements_.size()) + " texture(s) replaced";
    }

    // Looks up every image of the texture in every type, compares each
    // edited picture with what a conversion of that type writes now, and
    // gathers the images that changed into `replacement`.
    TextureState importTexture(CBaseTexture& texture, const StoredFormat& format, uint16_t layoutWord, TextureRow& row,
                               TextureReplacement& replacement) {
        const int32_t imageCount = row.imageCount;
        // The texture is given its canonical format and the row's image count before unpacking,
        // because the unpack parameters and the `TextureImage` below are built from them.
        texture.pixelFormat = static_cast<int32_t>(format.canonical);
        texture.imageCount = imageCount;
        const UnpackParameters unpack = unpackParameters(texture, format, imageCount, layoutWord);
        const bool highDynamicRange = format.canonical == PixelFormat::Hdr32;
        const std::string imageName = textureImageName(base_.name, row.number.has_value(), row.number.value_or(0));

        std::map<int32_t, Edited> chosen;  // by image, the first changed picture in lookup order
        bool anyFound = false;
        const std::vector<ImageType> order = lookupOrder(options_.types, highDynamicRange);
        for (const ImageType type : order) {
            const bool dds = type == ImageType::Dds;
            UnpackedLevels unpacked =
                dds ? unpackedWithMipChain(texture.pixelData, unpack, buffers_)
                    : UnpackedLevels{unpackedPixels(std::span<const uint8_t>(texture.pixelData), unpack, buffers_), 1};
            const TextureImage image{texture.width,    texture.height,     texture.textureFlags,
                                     format.canonical, texture.imageCount, unpacked.pixels.images()};
            ImageRequest request;
            request.sourceBitsPerPixel = format.bitsPerPixel;
            request.sharedExponent = layoutWord != 0;
            request.mipLevels = unpacked.levels;
            const ImageWriter& writer = imageWriter(type);
            ImageFiles files;
            try {
                // An empty `ImageOutput` is passed only to learn the names the writer would give,
                // without writing anything.
                writer.list(imageName, image, request, ImageOutput(), files);
            } catch (const Error&) {
                // A type this texture has no output in holds none of its pictures.
                unpacked.pixels.returnBuffers(buffers_);
                continue;
            }
            // The row's output and findings come from the first type in the lookup order, and only
            // if that type has an output for this texture.
            if (type == order.front()) {
                row.output = files;
                row.findings = unpacked.pixels.findings();
            }
            bool anyHere = false;
            for (const std::string& name : files.names) anyHere = anyHere || pictureThere(name);
            if (!anyHere) {
                // The pixel buffers go back to the pool on every path out of the loop body, since
                // the next type unpacks again.
                unpacked.pixels.returnBuffers(buffers_);
                continue;
            }
            anyFound = true;
            // What a conversion writes now, in memory, to compare with.
            ImageOutput now({}, ImageOutput::Placing::InMemory);
            writer.write(imageName, image, request, now);
            unpacked.pixels.returnBuffers(buffers_);
            // `first` advances past files that are not on disk too, so image indices stay aligned
            // with the conversion. For example, two files of 6 and 1 images start at indices 0 and
            // 6.
            int32_t first = 0;  // the first image the file holds
            for (MemoryFile& current : now.memoryFiles()) {
                const int32_t images = current.images;
                if (pictureThere(current.name)) compare(current, first, dds, chosen);
                first += images;
            }
        }
        // "Same" means edited pictures were found and none differ. "No image" means no picture of
        // any type was there.
        if (chosen.empty()) return anyFound ? TextureState::Same : TextureState::NoImage;
        // `chosen` is ordered by image index, so the images of a replacement are added in
        // ascending order.
        for (auto& [index, edited] : chosen) replacement.images.push_back(std::move(edited.image));
        return TextureState::Replace;
    }

    // Reads one edited picture and notes each of its images that differs
    // from what a conversion writes now.
    static void compare(const MemoryFile& current, int32_t first, bool dds, std::map<int32_t, Edited>& chosen) {
        Picture edited;
        try {
            // The picture's name is added to the error so a failed read says which file it was.
            edited = readPictureFile(current.name);
        } catch (const Error& error) {
            throw Error(current.name + ": " + error.what());
        }
        const Picture written = readPicture(current.bytes, current.name);
        // The edited picture must hold as many images as the conversion writes, or the indices
        // from `first` would point at the wrong images.
        if (edited.images.size() != written.images.size()) {
            throw Error(current.name + ": " + std::to_string(edited.images.size()) + " image(s) where " +
                        std::to_string(written.images.size()) + " belong");
        }
        for (std::size_t j = 0; j < edited.images.size(); ++j) {
            Image& image = edited.images[j];
            const Image& was = written.images[j];
            if (image.shape.width != was.shape.width || image.shape.height != was.shape.height) {
                throw Error("Image size " + sizeText(image.shape) + " does not match the texture's " +
                            sizeText(was.shape) + ": " + current.name);
            }
            if (image.shape.layout != was.shape.layout) {
                throw Error("Image has " + std::to_string(layoutChannels(image.shape.layout)) +
                            " channel(s) where the texture's have " + std::to_string(layoutChannels(was.shape.layout)) +
                            ": " + current.name);
            }
            // A DDS file of the format a conversion writes keeps its levels
            // as they are; one of another format gives its pixels only.
            const bool levels = dds && edited.stored[j].format == written.stored[j].format;
            const bool changed =
                !samePixels(image, was) || (levels && !sameLevels(edited.stored[j], written.stored[j]));
            if (!changed) continue;
            const int32_t index = first + static_cast<int32_t>(j);
            const auto earlier = chosen.find(index);
            if (earlier != chosen.end()) {
                // The same image edited again in a later type is accepted only with identical
                // pixels. Stored levels are not compared here, and the first pick keeps its
                // levels.
                if (!samePixels(earlier->second.image.pixels, image)) {
                    throw Error("Two different edited files for one image: " + earlier->second.name + " and " +
                                current.name);
                }
                continue;
            }
            Edited pick;
            pick.name = current.name;
            pick.image.index = index;
            pick.image.pixels = std::move(image);
            // Stored levels travel with the replacement only when they were compared as levels
            // above.
            if (levels) pick.image.stored = std::move(edited.stored[j]);
            chosen.emplace(index, std::move(pick));
        }
    }

    // The whole file again with the new pixels, to its mirrored place below
    // the output folder; put in place as images are.
    void writePatched(ImageOutput& output) {
        // The original file is read whole from disk again, not from the stream, and patched in
        // memory.
        const std::vector<uint8_t> patched = patchResource(wholeFile(report_.path), replacements_);
        // `outputFolder` is dereferenced here without a check, so an import must always have one
        // set.
        const ImageBase place = belowRoot_
                                    ? mirroredFilePlace(*belowRoot_, *options_.outputFolder)
                                    : mirroredFilePlace(mirroredPath(input_, report_.path), *options_.outputFolder);
        if (!makeFolders(place.folder)) throw Error("Error creating output folder");
        OutputFile file(output, place.name);
        file.write(patched);
        // The patched file is handed to `output`, which places it the same way it places images.
        file.finish(0);
    }

    // `input_` and `options_` are references, so both must outlive the import, as they do in
    // `importedReport`.
    const std::string& input_;
    const ToolOptions& options_;
    BufferPool& buffers_;
    FileReport report_;
    std::optional<std::string> belowRoot_;
    ImageBase base_;
    bool numbered_ = false;
    // The numbers start at 0, so the first numbered texture's pictures carry 0.
    uint64_t textureIndex_ = 0;  // counts only the textures that reach a writer, as in a conversion
    std::vector<TextureReplacement> replacements_;
};

}  // namespace

FileReport importedReport(const std::string& path, const std::string& input, const ToolOptions& options,
                          ImageOutput& output, BufferPool& buffers) {
    // The temporary `FileImport` lives only for this call, and `run` moves its report out.
    return FileImport(path, input, options, buffers).run(output);
}

}  // namespace lumenpull
