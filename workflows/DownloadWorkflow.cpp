#include "workflows/DownloadWorkflow.h"

#include "workflows/PelmoraAudioProcessorEditor.h"

void DownloadWorkflow::doDownload() {}
