#include "workflows/RecycleBin.h"

#if JUCE_LINUX
 #include <gio/gio.h>
#elif JUCE_WINDOWS
 #include "workflows/ShellDeleteWatch.h"

 #include <windows.h>
 #include <shellapi.h>
 #include <shobjidl.h>
#endif

namespace
{
#if JUCE_LINUX
// The desktop's bin as freedesktop.org specifies it, through GIO: the bin's
// folders are created when missing, and each file gets the record that lets
// the desktop put it back. Where no bin can take the file (a mount without
// one, say), GIO reports an error and leaves the file alone.
class SystemRecycleBin final : public RecycleBin
{
public:
    bool moveToBin (const juce::File& file) override
    {
        if (! file.exists())
            return false;

        auto* location = g_file_new_for_path (file.getFullPathName().toRawUTF8());
        GError* error = nullptr;
        const auto trashed = g_file_trash (location, nullptr, &error) != FALSE;
        if (error != nullptr)
            g_error_free (error);
        g_object_unref (location);

        return trashed && ! file.exists();
    }
};
#elif JUCE_WINDOWS
// Windows' own bin through the shell's file operation, which reports for
// each item whether it will be recycled and where it went. juce::File's
// moveToTrash cannot be used: where the shell cannot recycle, it deletes
// the file for good and still reports success.
class DeleteProgress final : public IFileOperationProgressSink
{
public:
    explicit DeleteProgress (ShellDeleteWatch& w) : watch (w) {}
    virtual ~DeleteProgress() = default;

    HRESULT STDMETHODCALLTYPE PreDeleteItem (DWORD flags, IShellItem*) override
    {
        return watch.allowDelete ((flags & TSF_DELETE_RECYCLE_IF_POSSIBLE) != 0) ? S_OK : HRESULT_FROM_WIN32 (ERROR_CANCELLED);
    }

    HRESULT STDMETHODCALLTYPE PostDeleteItem (DWORD, IShellItem*, HRESULT result, IShellItem* newlyCreated) override
    {
        watch.deleted (SUCCEEDED (result), newlyCreated != nullptr);
        return S_OK;
    }

    // Lives on the stack for the one operation it watches.
    HRESULT STDMETHODCALLTYPE QueryInterface (REFIID iid, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;
        if (IsEqualIID (iid, IID_IUnknown) || IsEqualIID (iid, IID_IFileOperationProgressSink))
        {
            *object = static_cast<IFileOperationProgressSink*> (this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE StartOperations() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE FinishOperations (HRESULT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PreRenameItem (DWORD, IShellItem*, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PostRenameItem (DWORD, IShellItem*, LPCWSTR, HRESULT, IShellItem*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PreMoveItem (DWORD, IShellItem*, IShellItem*, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PostMoveItem (DWORD, IShellItem*, IShellItem*, LPCWSTR, HRESULT, IShellItem*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PreCopyItem (DWORD, IShellItem*, IShellItem*, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PostCopyItem (DWORD, IShellItem*, IShellItem*, LPCWSTR, HRESULT, IShellItem*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PreNewItem (DWORD, IShellItem*, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PostNewItem (DWORD, IShellItem*, LPCWSTR, LPCWSTR, DWORD, HRESULT, IShellItem*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE UpdateProgress (UINT, UINT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ResetTimer() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PauseTimer() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ResumeTimer() override { return S_OK; }

private:
    ShellDeleteWatch& watch;
};

class SystemRecycleBin final : public RecycleBin
{
public:
    bool moveToBin (const juce::File& file) override
    {
        if (! file.exists())
            return false;

        const auto com = CoInitializeEx (nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        ShellDeleteWatch watch;
        recycle (file, watch);
        if (SUCCEEDED (com))
            CoUninitialize();
        return watch.reachedBin (file.exists());
    }

private:
    static void recycle (const juce::File& file, ShellDeleteWatch& watch)
    {
        IFileOperation* operation = nullptr;
        if (FAILED (CoCreateInstance (CLSID_FileOperation, nullptr, CLSCTX_ALL, IID_IFileOperation,
                                      reinterpret_cast<void**> (&operation))))
            return;

        IShellItem* item = nullptr;
        // No question but the shell's own warning before a delete for good,
        // which the watch refuses anyway should the shell get that far.
        if (SUCCEEDED (operation->SetOperationFlags (FOF_ALLOWUNDO | FOFX_RECYCLEONDELETE | FOF_WANTNUKEWARNING
                                                     | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI))
            && SUCCEEDED (SHCreateItemFromParsingName (file.getFullPathName().toWideCharPointer(), nullptr, IID_IShellItem,
                                                       reinterpret_cast<void**> (&item))))
        {
            DeleteProgress progress (watch);
            if (SUCCEEDED (operation->DeleteItem (item, &progress)))
                operation->PerformOperations();
            item->Release();
        }
        operation->Release();
    }
};
#else
class SystemRecycleBin final : public RecycleBin
{
public:
    bool moveToBin (const juce::File& file) override { return file.exists() && file.moveToTrash() && ! file.exists(); }
};
#endif

RecycleBin* installed = nullptr;
} // namespace

RecycleBin& RecycleBin::getCurrent()
{
    static SystemRecycleBin system;
    return installed != nullptr ? *installed : system;
}

void RecycleBin::install (RecycleBin* replacement)
{
    installed = replacement;
}
