// Everything the rest of the program uses from the rich-text core.
#pragma once

#include "richtext/document.h"
#include "richtext/plain_text.h"
#include "richtext/rtf_reader.h"
#include "richtext/rtf_writer.h"
#include "richtext/url_detection.h"
