// The resource id of the product record (format/product_record.h), a plain
// macro since the resource scripts take it too.
#pragma once

#define PRODUCT_RECORD_ID 1
