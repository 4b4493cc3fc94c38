/*
 * Instantiates the listed types' wire serializers once; the empty prefix drops `extern`.
 */
#include "Loom/supervisor_protocol/sv_types.h"

LOOM_SV_FOR_EACH_WIRE_TYPE(LOOM_SV_WIRE_SERIALIZER, )
