// What the driver of the current context tells about its renderer: the PCI IDs
// of the GPU and its video memory, which the GL devices report and use to size
// multisampled surfaces.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glx.h>
#include <GL/glxext.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "External/GLContext/GLContextLayer.h"

namespace glcontext
{
    namespace
    {
        // GLX contexts answer through the driver's renderer query.
        bool QueryGLXRenderer(RendererInfo& info)
        {
            // Null for a thread whose context came from EGL, which sends QueryCurrentRendererInfo
            // on to the EGL path.
            if (!glXGetCurrentContext())
                return false;
            Display* display = glXGetCurrentDisplay();
            if (!display)
                return false;
            // The extension has to be checked first, because the resolver below may return a
            // non-null stub for a function the driver lacks.
            if (!ListHasName(glXQueryExtensionsString(display, DefaultScreen(display)), "GLX_MESA_query_renderer"))
                return false;
            typedef Bool (*QueryInteger)(int attribute, unsigned int* value);
            QueryInteger query = reinterpret_cast<QueryInteger>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXQueryCurrentRendererIntegerMESA")));
            if (!query)
                return false;
            unsigned int vendor = 0, device = 0, memory = 0;
            // Memory is the deciding query: if it fails, info is still untouched and the next
            // source can be tried. The ID queries after it may fail, leaving 0 for unknown.
            if (!query(GLX_RENDERER_VIDEO_MEMORY_MESA, &memory))
                return false;
            query(GLX_RENDERER_VENDOR_ID_MESA, &vendor);
            query(GLX_RENDERER_DEVICE_ID_MESA, &device);
            info.source = kRendererInfoDriverQuery;
            // Software renderers answer all bits set for the IDs they do not have.
            info.vendorID = vendor == 0xFFFFFFFFu ? 0 : vendor;
            info.deviceID = device == 0xFFFFFFFFu ? 0 : device;
            // The query already answers in megabytes, unlike the byte count in sysfs.
            info.videoMemoryMB = memory;
            return true;
        }

        // Despite the name, base 0 lets the prefix decide: "0x1a" gives 26 and "26" gives 26 too.
        // That suits both the hexadecimal ID files and the decimal memory size.
        bool ReadHexFile(const std::string& path, uint64_t& value)
        {
            FILE* file = fopen(path.c_str(), "r");
            if (!file)
                return false;
            char text[64] = {};
            const bool read = fgets(text, sizeof(text), file) != nullptr;
            fclose(file);
            if (!read)
                return false;
            char* end = nullptr;
            value = strtoull(text, &end, 0);
            // False when no digits were found, as strtoull then leaves end at the start of the
            // text.
            return end != text;
        }

        // EGL displays name the DRM device they render with; the kernel driver
        // publishes its PCI IDs and, for discrete GPUs, the VRAM size in sysfs.
        bool QueryEGLDevice(RendererInfo& info)
        {
            EGLDisplay display = eglGetCurrentDisplay();
            if (display == EGL_NO_DISPLAY)
                return false;
            // Asking with EGL_NO_DISPLAY lists the client extensions, where the device query is
            // announced. Without client extension support the answer is null, which ListHasName
            // treats as an empty list.
            if (!ListHasName(eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS), "EGL_EXT_device_query"))
                return false;
            auto queryDisplay = reinterpret_cast<PFNEGLQUERYDISPLAYATTRIBEXTPROC>(eglGetProcAddress("eglQueryDisplayAttribEXT"));
            auto queryDevice = reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(eglGetProcAddress("eglQueryDeviceStringEXT"));
            if (!queryDisplay || !queryDevice)
                return false;
            EGLAttrib device = 0;
            if (!queryDisplay(display, EGL_DEVICE_EXT, &device) || !device)
                return false;
            EGLDeviceEXT handle = reinterpret_cast<EGLDeviceEXT>(device);
            // Devices have an extension list of their own, and a software device may have no DRM
            // file.
            if (!ListHasName(queryDevice(handle, EGL_EXTENSIONS), "EGL_EXT_device_drm"))
                return false;
            const char* file = queryDevice(handle, EGL_DRM_DEVICE_FILE_EXT);
            struct stat status;
            // Only a character device has the major and minor numbers the sysfs path is built
            // from: 226:0 becomes /sys/dev/char/226:0/device/.
            if (!file || stat(file, &status) != 0 || !S_ISCHR(status.st_mode))
                return false;
            char sysfs[128];
            snprintf(sysfs, sizeof(sysfs), "/sys/dev/char/%u:%u/device/", major(status.st_rdev), minor(status.st_rdev));
            const std::string folder = sysfs;
            uint64_t vendor = 0, deviceID = 0, vram = 0;
            // From here the query counts as a success; each sysfs file that cannot be read just
            // leaves its field at 0.
            info.source = kRendererInfoDRMDevice;
            info.drmDevicePath = file;
            if (ReadHexFile(folder + "vendor", vendor))
                info.vendorID = static_cast<uint32_t>(vendor);
            if (ReadHexFile(folder + "device", deviceID))
                info.deviceID = static_cast<uint32_t>(deviceID);
            if (ReadHexFile(folder + "mem_info_vram_total", vram))
                info.videoMemoryMB = vram / (1024u * 1024u);
            return true;
        }
    }

    bool ListHasName(const char* list, const char* name)
    {
        if (!list || !name || !*name)
            return false;
        const size_t length = strlen(name);
        // Searching on from the next character finds a later whole entry after a partial match.
        // For "foo" in "foo_bar foo", the match at 0 is rejected because '_' follows, and the one
        // at 8 is accepted.
        for (const char* at = strstr(list, name); at; at = strstr(at + 1, name))
        {
            // Testing for the start of the list first keeps at[-1] from reading before it.
            const bool starts = at == list || at[-1] == ' ';
            const bool ends = at[length] == '\0' || at[length] == ' ';
            if (starts && ends)
                return true;
        }
        return false;
    }

    RendererInfo QueryCurrentRendererInfo()
    {
        RendererInfo info;
        if (QueryGLXRenderer(info))
            return info;
        RendererInfo drm;
        if (QueryEGLDevice(drm))
            return drm;
        // Neither source answered, so this is the default record with kRendererInfoNone and zeros.
        return info;
    }
}
