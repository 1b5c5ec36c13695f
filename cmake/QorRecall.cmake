include_guard(GLOBAL)

# qor_recall(<key> <out>): the configure run keeps an answer worked out more than once as the global
# property <key>; when <key> holds one, the calling function answers it in <out> and returns.
macro(qor_recall key out)
  get_property(_qor_known GLOBAL PROPERTY "${key}" SET)
  if(_qor_known)
    get_property(_qor_kept GLOBAL PROPERTY "${key}")
    set(${out} "${_qor_kept}" PARENT_SCOPE)
    return()
  endif()
endmacro()
