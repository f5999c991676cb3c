/* A host in plain C, as lv2apply and lv2bench are: it brings no C++ runtime of its own, so the
 * exceptions the plug-in throws and catches inside itself depend on the runtime the plug-in
 * loads (or, in sanitizer builds, on the one preloaded with the sanitizer's). It loads the
 * module directly and checks that a refused sample rate is a failed instantiation, and that an
 * invalid "KMSession" is restored without harm and leaves the chain at its defaults.
 *
 * Usage: lv2_c_host PLUGIN_MODULE. Exit status 0 when all holds, 1 with a message otherwise. */
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#define KEY_PARAMETERS "urn:kovixmaster:state:KMParameters"
#define KEY_SESSION "urn:kovixmaster:state:KMSession"

static char* uris[64];
static uint32_t uriCount = 0;

static LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri) {
    (void)handle;
    for (uint32_t i = 0; i < uriCount; ++i)
        if (strcmp(uris[i], uri) == 0) return i + 1;
    if (uriCount == sizeof uris / sizeof uris[0]) return 0;
    uris[uriCount] = strdup(uri);
    return uris[uriCount] ? ++uriCount : 0;
}

static LV2_URID_Map uridMap = {NULL, mapUri};

static const char invalidSession[] = "{\"settings\":{\"makeup\":6},";

static const void* retrieve(LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type,
                            uint32_t* flags) {
    (void)handle;
    if (key != mapUri(NULL, KEY_SESSION)) return NULL;
    *size = sizeof invalidSession - 1;
    *type = mapUri(NULL, LV2_ATOM__Chunk);
    *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    return invalidSession;
}

static float savedChain[9];
static int chainSaved = 0;

static LV2_State_Status store(LV2_State_Handle handle, uint32_t key, const void* value, size_t size,
                              uint32_t type, uint32_t flags) {
    (void)handle, (void)flags;
    if (key == mapUri(NULL, KEY_PARAMETERS) && type == mapUri(NULL, LV2_ATOM__Vector) &&
        size == sizeof(LV2_Atom_Vector_Body) + sizeof savedChain) {
        memcpy(savedChain, (const char*)value + sizeof(LV2_Atom_Vector_Body), sizeof savedChain);
        chainSaved = 1;
    }
    return LV2_STATE_SUCCESS;
}

static int fail(const char* message) {
    fprintf(stderr, "FAIL: %s\n", message);
    return 1;
}

int main(int argc, char** argv) {
    if (argc != 2) return fail("usage: lv2_c_host PLUGIN_MODULE");
    void* module = dlopen(argv[1], RTLD_NOW);
    if (!module) return fail(dlerror());
    const LV2_Descriptor* (*descriptor)(uint32_t) =
        (const LV2_Descriptor* (*)(uint32_t))dlsym(module, "lv2_descriptor");
    const LV2_Descriptor* stereo = descriptor ? descriptor(0) : NULL;
    if (!stereo) return fail("no lv2_descriptor");
    const LV2_Feature mapFeature = {LV2_URID__map, &uridMap};
    const LV2_Feature* features[] = {&mapFeature, NULL};

    if (stereo->instantiate(stereo, 4000, "", features))
        return fail("an instance at 4000 Hz, which the engine cannot run");

    LV2_Handle instance = stereo->instantiate(stereo, 48000, "", features);
    if (!instance) return fail("no instance at 48000 Hz");
    const LV2_State_Interface* state = stereo->extension_data(LV2_STATE__interface);
    if (!state) return fail("no state interface");
    if (state->restore(instance, retrieve, NULL, 0, features) != LV2_STATE_SUCCESS)
        return fail("restoring an invalid session failed");
    if (state->save(instance, store, NULL, 0, features) != LV2_STATE_SUCCESS || !chainSaved)
        return fail("no chain values saved");
    const float defaults[9] = {0, 0, 0, -18, 1.5f, 0, -1, 100, 0};
    if (memcmp(savedChain, defaults, sizeof defaults) != 0)
        return fail("the invalid session changed the chain");
    stereo->cleanup(instance);
    puts("the plug-in refused 4000 Hz and ignored an invalid session");
    return 0;
}
