import { useMutation, useQueryClient } from '@tanstack/react-query';

/** A mutation that marks the given queries stale once it succeeds. */
export function useInvalidateOnSuccess<TArgs, TResult>(
  run: (args: TArgs) => Promise<TResult>,
  invalidate: ReadonlyArray<readonly unknown[]>,
) {
  const client = useQueryClient();
  return useMutation<TResult, unknown, TArgs>({
    mutationFn: run,
    onSuccess: () => {
      for (const queryKey of invalidate) void client.invalidateQueries({ queryKey });
    },
  });
}
