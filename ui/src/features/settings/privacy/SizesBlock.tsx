/** The "Share install sizes" block: the opt-out, the last submission and a manual submit. */
import { ageText } from '../../../formats/values';
import { settingsText, settingsTextFor } from '../../../texts/settings';
import { Block, CheckRow, InfoTip } from '../../../components/formParts';
import { useCrowdsourceStatusQuery, useSetSizesOptOut, useSubmitSizes } from '../../../data/settings/queries';
import type { SizesSubmitResult } from '../../../data/estimates/types';

/** The footer: the last submission, then the answer of "Submit now" once it has answered here. */
export function sizesFooter(
  lastSubmissionAt: number | null | undefined,
  answer: SizesSubmitResult | undefined,
  nowMs: number = Date.now(),
): string {
  const last =
    lastSubmissionAt === null || lastSubmissionAt === undefined
      ? settingsText.noSubmissions
      : `${settingsText.lastSubmittedPrefix}${ageText(lastSubmissionAt, nowMs)}`;
  if (!answer) return last;
  const summary = answer.opted_out
    ? settingsText.optedOut
    : settingsTextFor.sizesSummary(answer.submitted, answer.skipped, answer.failed);
  return `${last} \u00b7 ${summary}`;
}

export function SizesBlock() {
  const status = useCrowdsourceStatusQuery().data;
  const setOptOut = useSetSizesOptOut();
  const submit = useSubmitSizes();
  const optedOut = status?.opt_out ?? false;
  return (
    <Block
      title={settingsText.sizesTitle}
      extra={<InfoTip label={settingsText.whatGetsShared} text={settingsText.sizesTip} />}
    >
      <CheckRow
        label={settingsText.sizesCheckbox}
        dimmed={settingsText.optIn}
        checked={!optedOut}
        disabled={setOptOut.isPending}
        onChange={(ticked) => setOptOut.mutate(!ticked)}
      />
      <div className="row footer">
        <span className="muted">{sizesFooter(status?.last_submission_at, submit.data)}</span>
        <button
          type="button"
          className="link-button"
          disabled={submit.isPending || optedOut}
          onClick={() => submit.mutate(undefined)}
        >
          {submit.isPending ? settingsText.submitting : settingsText.submitNow}
        </button>
      </div>
    </Block>
  );
}
