// Calmora's entry: the application object first (the imaging library's set-up needs the
// toolkit), then the library's one-time set-up and the GIF picture class's registration, then
// the front end's main block.
#include "app/main_block.h"
#include "gif/gif_image.h"
#include "imaging/library_statics.h"
#include "platform/application.h"

int main(int argc, char** argv) {
  calmora::platform::Application application(argc, argv);
  calmora::StartImagingLibrary();
  calmora::gif::InitGifUnit();
  const int exitCode = calmora::RunMainBlock(application);
  calmora::gif::FinalizeGifUnit();
  calmora::StopImagingLibrary();
  return exitCode;
}
