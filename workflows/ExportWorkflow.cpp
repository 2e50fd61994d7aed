#include "workflows/ExportWorkflow.h"

#include "workflows/PelmoraAudioProcessorEditor.h"

void ExportWorkflow::doExportPresets() {}
