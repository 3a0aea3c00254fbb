# SPDX-FileCopyrightText: The Ravelstone developers
# SPDX-License-Identifier: MIT
# ravelstone_embed(<file> <symbol> <out-var>): generates a C++ source that defines
#   extern const unsigned char <symbol>[]; extern const std::size_t <symbol>Size;
# in namespace resources, holding the file's bytes.
function(ravelstone_embed file symbol outvar)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${symbol}.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DIN=${file} -DOUT=${out} -DSYMBOL=${symbol}
            -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/embed_file.cmake
    DEPENDS ${file} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/embed_file.cmake
    VERBATIM)
  set(${outvar} ${out} PARENT_SCOPE)
endfunction()
