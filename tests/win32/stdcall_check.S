# uint32_t CallStdcallChecked(void *fn, const uint32_t *args, uint32_t nargs,
#                             uint32_t misalign, uint32_t *result)
# Calls fn with nargs 32-bit arguments pushed right to left, with the stack
# pointer `misalign` bytes below a 16-byte boundary at the call, stores the
# result and returns how many bytes of arguments the callee removed.
    .text
    .globl _CallStdcallChecked
_CallStdcallChecked:
    push %ebp
    mov %esp, %ebp
    push %esi
    push %edi
    push %ebx
    mov %esp, %esi
    mov 16(%ebp), %ecx
    shl $2, %ecx
    sub %ecx, %esp
    and $-16, %esp
    sub 20(%ebp), %esp
    add %ecx, %esp
    mov %esp, %ebx
    mov 16(%ebp), %ecx
    mov 12(%ebp), %edx
1:
    test %ecx, %ecx
    jz 2f
    dec %ecx
    pushl (%edx,%ecx,4)
    jmp 1b
2:
    call *8(%ebp)
    mov %esp, %edi
    mov 24(%ebp), %ecx
    mov %eax, (%ecx)
    mov %edi, %eax
    sub %ebx, %eax
    mov 16(%ebp), %ecx
    shl $2, %ecx
    add %ecx, %eax
    mov %esi, %esp
    pop %ebx
    pop %edi
    pop %esi
    pop %ebp
    ret
