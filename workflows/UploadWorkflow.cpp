#include "workflows/UploadWorkflow.h"

#include "workflows/PelmoraAudioProcessorEditor.h"

void UploadWorkflow::doUpload() {}
