# zentrol_lazy_library(OUT NAME LIBRARY_FILE)
#
# Stubs for every function a shared library exports, so that a program
# linked with them (instead of the library) opens the library only when one
# of its functions is first called: a command that never calls it never pays
# for loading it. Each stub jumps through a slot; an empty slot goes through
# zentrol_lazy_resolve (LazyLibrary.c) first, with every argument register
# kept. x86-64 only; functions only (a library whose data the program uses
# must stay linked as usual). Appends the generated sources to OUT; leaves OUT
# alone when the library can't be read.
function(zentrol_lazy_library OUT NAME LIBRARY_FILE)
  execute_process(COMMAND ${CMAKE_READELF} -W -d --dyn-syms ${LIBRARY_FILE}
    OUTPUT_VARIABLE _elf RESULT_VARIABLE _failed ERROR_QUIET)
  if(_failed OR NOT _elf MATCHES "Library soname: \\[([^]]+)\\]")
    message(STATUS "zentrol: ${LIBRARY_FILE} can't be read; linked as usual")
    return()
  endif()
  set(_soname ${CMAKE_MATCH_1})

  string(REPLACE "\n" ";" _lines "${_elf}")
  set(_names "")
  foreach(_line IN LISTS _lines)
    # "  Num: Value Size Type Bind Vis Ndx Name": defined functions only.
    if(_line MATCHES "^ *[0-9]+: [0-9a-f]+ +[0-9]+ (FUNC|IFUNC) +(GLOBAL|WEAK) +[A-Z]+ +[0-9]+ ([A-Za-z_][A-Za-z0-9_]*)")
      list(APPEND _names ${CMAKE_MATCH_3})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES _names)
  list(LENGTH _names _count)

  set(_slots "zentrol_lazy_${NAME}_slots")
  set(_resolve "zentrol_lazy_${NAME}_resolve")
  set(_asm "/* Generated from ${_soname} by cli/link/LazyLibraries.cmake. */\n\t.text\n")
  set(_strings "")
  set(_offsets "")
  set(_offset 0)
  set(_index 0)
  foreach(_name IN LISTS _names)
    string(APPEND _asm "\t.p2align 4\n\t.globl ${_name}\n\t.type ${_name}, @function\n${_name}:\n"
      "\tmovq ${_slots}+${_index}*8(%rip), %r11\n\ttestq %r11, %r11\n\tjz 1f\n\tjmp *%r11\n"
      "1:\tmovl $${_index}, %r11d\n\tjmp ${_resolve}\n\t.size ${_name}, .-${_name}\n")
    string(APPEND _strings "\n    \"${_name}\\0\"")
    string(APPEND _offsets "${_offset},")
    string(LENGTH "${_name}" _length)
    math(EXPR _offset "${_offset} + ${_length} + 1")
    math(EXPR _index "${_index} + 1")
  endforeach()
  # The first call of a stub: every register that may carry an argument
  # (rdi, rsi, rdx, rcx, r8, r9, rax for variadic calls, xmm0-7) is kept
  # across the resolver, and the stack is as the caller left it when the
  # function is entered.
  string(APPEND _asm "\t.p2align 4\n\t.type ${_resolve}, @function\n${_resolve}:\n"
    "\tpushq %rbp\n\tmovq %rsp, %rbp\n"
    "\tpushq %rdi\n\tpushq %rsi\n\tpushq %rdx\n\tpushq %rcx\n\tpushq %r8\n\tpushq %r9\n\tpushq %rax\n"
    "\tsubq $136, %rsp\n")
  foreach(_x RANGE 7)
    math(EXPR _at "${_x} * 16")
    string(APPEND _asm "\tmovaps %xmm${_x}, ${_at}(%rsp)\n")
  endforeach()
  string(APPEND _asm "\tleaq zentrol_lazy_${NAME}(%rip), %rdi\n\tmovl %r11d, %esi\n\tcall zentrol_lazy_resolve\n"
    "\tmovq %rax, %r11\n")
  foreach(_x RANGE 7)
    math(EXPR _at "${_x} * 16")
    string(APPEND _asm "\tmovaps ${_at}(%rsp), %xmm${_x}\n")
  endforeach()
  string(APPEND _asm "\taddq $136, %rsp\n"
    "\tpopq %rax\n\tpopq %r9\n\tpopq %r8\n\tpopq %rcx\n\tpopq %rdx\n\tpopq %rsi\n\tpopq %rdi\n\tpopq %rbp\n"
    "\tjmp *%r11\n\t.size ${_resolve}, .-${_resolve}\n"
    "\t.section .note.GNU-stack,\"\",@progbits\n")

  string(CONCAT _c "/* Generated from ${_soname} by cli/link/LazyLibraries.cmake. */\n"
    "#include \"${CMAKE_CURRENT_FUNCTION_LIST_DIR}/LazyLibrary.h\"\n\n"
    "void* ${_slots}[${_count}];\n"
    "static const char names[] =${_strings};\n"
    "static const uint32_t offsets[] = {${_offsets}};\n"
    "struct ZentrolLazyLibrary zentrol_lazy_${NAME} = {\"${_soname}\", names, offsets, ${_slots}, ${_count}, 0};\n")

  set(_dir ${CMAKE_CURRENT_BINARY_DIR}/lazy)
  file(WRITE ${_dir}/${NAME}.S.new "${_asm}")
  file(WRITE ${_dir}/${NAME}.c.new "${_c}")
  # Rewritten only when different, so a new configure rebuilds nothing.
  configure_file(${_dir}/${NAME}.S.new ${_dir}/${NAME}.S COPYONLY)
  configure_file(${_dir}/${NAME}.c.new ${_dir}/${NAME}.c COPYONLY)
  set(${OUT} ${${OUT}} ${_dir}/${NAME}.S ${_dir}/${NAME}.c PARENT_SCOPE)
endfunction()
