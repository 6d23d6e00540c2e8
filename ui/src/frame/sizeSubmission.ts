/**
 * Submits installation sizes 5 s after each successful library result (and after the opt-out is lifted).
 * Arming follows the library's update time, not its data: an equal refetch keeps the same data object
 * but still counts as a new result.
 */
import { useEffect, useRef } from 'react';
import { useCrowdsourceStatusQuery, useSubmitSizes } from '../data/settings/queries';
import { useLibraryQuery } from '../data/library/queries';

export const SUBMIT_DELAY_MS = 5000;

export function useSizeSubmission(): void {
  const library = useLibraryQuery();
  const status = useCrowdsourceStatusQuery();
  const submit = useSubmitSizes();
  const submitRef = useRef(submit.mutate);
  submitRef.current = submit.mutate;
  const optOut = status.data?.opt_out;
  const optOutRef = useRef(optOut);
  optOutRef.current = optOut;
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const cancel = () => {
    if (timer.current !== null) {
      clearTimeout(timer.current);
      timer.current = null;
    }
  };
  const arm = () => {
    cancel();
    if (optOutRef.current === true) return;
    timer.current = setTimeout(() => {
      timer.current = null;
      submitRef.current();
    }, SUBMIT_DELAY_MS);
  };

  const updatedAt = library.isSuccess ? library.dataUpdatedAt : 0;
  useEffect(() => {
    if (updatedAt > 0) arm();
    // eslint-disable-next-line react-hooks/exhaustive-deps -- armed by a new library answer alone
  }, [updatedAt]);

  const previousOptOut = useRef(optOut);
  useEffect(() => {
    const before = previousOptOut.current;
    previousOptOut.current = optOut;
    if (optOut === true) cancel();
    else if (optOut === false && before === true) arm();
    // eslint-disable-next-line react-hooks/exhaustive-deps -- armed by a change of the opt-out alone
  }, [optOut]);

  useEffect(() => cancel, []);
}
