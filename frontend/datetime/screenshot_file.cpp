#include "frontend/datetime/screenshot_file.h"

#include <string.h>

#include "engine/core/util/format.h"
#include "engine/core/util/memory.h"
#include "frontend/files/file_access.h"
#include "platform/base/owners.h"

EFI_STATUS WriteScreenshotBmp(EFI_FILE_PROTOCOL* file, const UINT32* pixels, UINTN pixelCount, UINT32 width) {
  if (file == nullptr || pixels == nullptr || width == 0 || pixelCount % width != 0) return EFI_UNSUPPORTED;
  const UINTN height = pixelCount / width;
  // The header's sizes are 32 bits wide.
  if (pixelCount > (0xFFFFFFFFu - sizeof(SCREENSHOT_FILE_HEADER)) / 4) return EFI_UNSUPPORTED;
  const UINTN imageBytes = pixelCount * 4;
  const UINTN fileBytes = imageBytes + sizeof(SCREENSHOT_FILE_HEADER);
  PoolPtr<UINT8> image(static_cast<UINT8*>(PoolAlloc(fileBytes)));
  if (!image) return EFI_OUT_OF_RESOURCES;
  SCREENSHOT_FILE_HEADER header = {};
  header.signature[0] = 'B';
  header.signature[1] = 'M';
  header.fileSize = static_cast<UINT32>(fileBytes);
  header.pixelOffset = sizeof(SCREENSHOT_FILE_HEADER);
  header.infoSize = 40;
  header.width = static_cast<INT32>(width);
  header.height = static_cast<INT32>(height);
  header.planes = 1;
  header.bitsPerPixel = 32;
  header.imageSize = static_cast<UINT32>(imageBytes);
  memcpy(image.Get(), &header, sizeof(header));
  UINT8* rows = image.Get() + sizeof(header);
  const UINTN rowBytes = UINTN{width} * 4;
  for (UINTN y = 0; y < height; ++y) memcpy(rows + y * rowBytes, pixels + (height - 1 - y) * width, rowBytes);
  UINTN written = 0;
  // A drive that takes only part of the file leaves a picture nobody can open.
  if (WriteWholeFile(file, image.Get(), &written, fileBytes) != fileBytes) return EFI_UNSUPPORTED;
  return EFI_SUCCESS;
}

void FormatScreenshotName(CHAR16* name, const CHAR16* volumeName, const EFI_TIME& time) {
  const INT64 year = INT64{time.Year} - 2000;
  IgnoreStatus(FormatStringN(name, kScreenshotNameChars, u"%s%02d%02d%02d%02d%02d%02d.BMP", volumeName,
                             static_cast<UINT64>(year), UINT64{time.Month}, UINT64{time.Day}, UINT64{time.Hour},
                             UINT64{time.Minute}, UINT64{time.Second}) == kFormatFailed
                   ? EFI_INVALID_PARAMETER
                   : EFI_SUCCESS);
}
