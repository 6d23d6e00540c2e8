import { useState } from 'react';
import { Logo } from '../components/BrandMark';
import { useSetSizesOptOut } from '../data/settings/queries';
import { useWriteSetting } from '../data/settings/writer';
import { text } from '../texts/page';

/** The third gate, asked once: may installation sizes be shared? */
export function SharingQuestion() {
  const optOut = useSetSizesOptOut();
  const completed = useWriteSetting('onboarding_completed');
  const [answering, setAnswering] = useState(false);
  const busy = answering || optOut.isPending || completed.isPending;

  const answer = (share: boolean) => {
    setAnswering(true);
    // Onboarding completes whether or not the opt-out call succeeded.
    optOut.mutate(!share, {
      onSettled: () => {
        completed.writeAsync(true).then(
          () => setAnswering(false),
          () => setAnswering(false),
        );
      },
    });
  };

  return (
    <div className="canvas gate">
      <div className="row">
        <Logo size={48} />
        <h1>{text.welcomeHeading}</h1>
      </div>
      <section className="card">
        <h2>{text.sharingTitle}</h2>
        <p className="muted">{text.sharingBody}</p>
        <div className="inset">
          <p>
            <strong>{text.whatWeSendLead}</strong>
            {text.whatWeSend}
          </p>
          <p>
            <strong>{text.whatWeNeverSendLead}</strong>
            {text.whatWeNeverSend}
          </p>
          <p>{text.changeLater}</p>
        </div>
        <div className="row">
          <button type="button" className="btn-primary" disabled={busy} onClick={() => answer(true)}>
            {text.shareSizes}
          </button>
          <button type="button" className="btn-secondary" disabled={busy} onClick={() => answer(false)}>
            {text.noThanks}
          </button>
        </div>
      </section>
    </div>
  );
}
