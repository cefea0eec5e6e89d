loaded_lua = (loaded_lua or 0) + 1
