# uint64_t CallWin64Checked(const void *fn, const uint64_t args[4], uint64_t *result)
# Calls fn(args[0], args[1], args[2], args[3]) with the nonvolatile registers of
# the Windows x64 convention (rbx, rbp, rsi, rdi, r12-r15, xmm6-xmm15, both
# halves) set to known values, stores the result and returns a mask with bit k
# set for each of those registers the callee did not preserve (0: none).
    .text

    .macro SENTINEL reg, value
    movabs $\value, %rax
    mov %rax, \reg
    .endm

    .macro XSENTINEL xreg, value
    movabs $\value, %rax
    movq %rax, \xreg
    punpcklqdq \xreg, \xreg
    .endm

    .macro CHECK reg, value, bit
    movabs $\value, %rax
    cmp %rax, \reg
    je 1f
    or $(1 << \bit), %r11
1:
    .endm

    .macro XCHECK xreg, value, bit
    movabs $\value, %rax
    movq \xreg, %r10
    cmp %rax, %r10
    jne 2f
    movhlps \xreg, %xmm0
    movq %xmm0, %r10
    cmp %rax, %r10
    je 3f
2:
    or $(1 << \bit), %r11
3:
    .endm

    .globl CallWin64Checked
CallWin64Checked:
    push %rbp
    push %rbx
    push %rsi
    push %rdi
    push %r12
    push %r13
    push %r14
    push %r15
    # 32 bytes of shadow space, the result pointer at 32, xmm6-xmm15 at 48.
    sub $216, %rsp
    mov %r8, 32(%rsp)
    movdqu %xmm6, 48(%rsp)
    movdqu %xmm7, 64(%rsp)
    movdqu %xmm8, 80(%rsp)
    movdqu %xmm9, 96(%rsp)
    movdqu %xmm10, 112(%rsp)
    movdqu %xmm11, 128(%rsp)
    movdqu %xmm12, 144(%rsp)
    movdqu %xmm13, 160(%rsp)
    movdqu %xmm14, 176(%rsp)
    movdqu %xmm15, 192(%rsp)
    mov %rcx, %r10
    mov %rdx, %r11
    SENTINEL %rbx, 0x0B0B0B0B0B0B0B01
    SENTINEL %rbp, 0x0B0B0B0B0B0B0B02
    SENTINEL %rsi, 0x0B0B0B0B0B0B0B03
    SENTINEL %rdi, 0x0B0B0B0B0B0B0B04
    SENTINEL %r12, 0x0B0B0B0B0B0B0B05
    SENTINEL %r13, 0x0B0B0B0B0B0B0B06
    SENTINEL %r14, 0x0B0B0B0B0B0B0B07
    SENTINEL %r15, 0x0B0B0B0B0B0B0B08
    XSENTINEL %xmm6, 0x7E7E7E7E7E7E7E06
    XSENTINEL %xmm7, 0x7E7E7E7E7E7E7E07
    XSENTINEL %xmm8, 0x7E7E7E7E7E7E7E08
    XSENTINEL %xmm9, 0x7E7E7E7E7E7E7E09
    XSENTINEL %xmm10, 0x7E7E7E7E7E7E7E0A
    XSENTINEL %xmm11, 0x7E7E7E7E7E7E7E0B
    XSENTINEL %xmm12, 0x7E7E7E7E7E7E7E0C
    XSENTINEL %xmm13, 0x7E7E7E7E7E7E7E0D
    XSENTINEL %xmm14, 0x7E7E7E7E7E7E7E0E
    XSENTINEL %xmm15, 0x7E7E7E7E7E7E7E0F
    mov 0(%r11), %rcx
    mov 8(%r11), %rdx
    mov 16(%r11), %r8
    mov 24(%r11), %r9
    call *%r10
    mov 32(%rsp), %rcx
    mov %rax, (%rcx)
    xor %r11, %r11
    CHECK %rbx, 0x0B0B0B0B0B0B0B01, 0
    CHECK %rbp, 0x0B0B0B0B0B0B0B02, 1
    CHECK %rsi, 0x0B0B0B0B0B0B0B03, 2
    CHECK %rdi, 0x0B0B0B0B0B0B0B04, 3
    CHECK %r12, 0x0B0B0B0B0B0B0B05, 4
    CHECK %r13, 0x0B0B0B0B0B0B0B06, 5
    CHECK %r14, 0x0B0B0B0B0B0B0B07, 6
    CHECK %r15, 0x0B0B0B0B0B0B0B08, 7
    XCHECK %xmm6, 0x7E7E7E7E7E7E7E06, 8
    XCHECK %xmm7, 0x7E7E7E7E7E7E7E07, 9
    XCHECK %xmm8, 0x7E7E7E7E7E7E7E08, 10
    XCHECK %xmm9, 0x7E7E7E7E7E7E7E09, 11
    XCHECK %xmm10, 0x7E7E7E7E7E7E7E0A, 12
    XCHECK %xmm11, 0x7E7E7E7E7E7E7E0B, 13
    XCHECK %xmm12, 0x7E7E7E7E7E7E7E0C, 14
    XCHECK %xmm13, 0x7E7E7E7E7E7E7E0D, 15
    XCHECK %xmm14, 0x7E7E7E7E7E7E7E0E, 16
    XCHECK %xmm15, 0x7E7E7E7E7E7E7E0F, 17
    mov %r11, %rax
    movdqu 48(%rsp), %xmm6
    movdqu 64(%rsp), %xmm7
    movdqu 80(%rsp), %xmm8
    movdqu 96(%rsp), %xmm9
    movdqu 112(%rsp), %xmm10
    movdqu 128(%rsp), %xmm11
    movdqu 144(%rsp), %xmm12
    movdqu 160(%rsp), %xmm13
    movdqu 176(%rsp), %xmm14
    movdqu 192(%rsp), %xmm15
    add $216, %rsp
    pop %r15
    pop %r14
    pop %r13
    pop %r12
    pop %rdi
    pop %rsi
    pop %rbx
    pop %rbp
    ret

# Two callees that break the convention, for the checker's own test: one
# overwrites rsi, the other the upper half of xmm7.
    .globl ClobbersRsi
ClobbersRsi:
    mov %rcx, %rsi
    lea 1(%rcx), %rax
    ret

    .globl ClobbersXmm7High
ClobbersXmm7High:
    movq %rcx, %xmm0
    movlhps %xmm0, %xmm7
    lea 1(%rcx), %rax
    ret
