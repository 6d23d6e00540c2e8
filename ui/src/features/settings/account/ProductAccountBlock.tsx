/** The product account block: the signed-in device, or sign-in by a device code approved elsewhere. */
import { useEffect, useState } from 'react';
import type { AccountStatus, DeviceCode } from '../../../data/account/types';
import { featureLabels, settingsText, settingsTextFor } from '../../../texts/settings';
import { useAccountStatusQuery, useSignOutAccount, useStartAccountSignIn } from '../../../data/account/queries';
import { SERVICE_DOMAIN } from '../constants';
import { Block, Note } from '../../../components/formParts';
import { DeviceCodePanel } from './DeviceCodePanel';

/** The Features row, and whether the "beta features are off" line follows it. */
export function featuresText(status: Pick<AccountStatus, 'features' | 'channel'>): { text: string; betaOff: boolean } {
  const features = status.features ?? [];
  if (features.length === 0) return { text: settingsText.noFeatures, betaOff: false };
  return { text: features.map((f) => featureLabels[f] ?? f).join(', '), betaOff: status.channel === 'live' };
}

function SignedIn({ status }: { status: AccountStatus }) {
  const signOut = useSignOutAccount();
  const features = featuresText(status);
  return (
    <>
      <dl className="facts">
        <dt>{settingsText.steamIdLabel}</dt>
        <dd className="tabular">{status.steamId}</dd>
        <dt>{settingsText.thisDevice}</dt>
        <dd>{status.deviceName}</dd>
        <dt>{settingsText.features}</dt>
        <dd>
          {features.text}
          {features.betaOff && <span className="muted block-line">{settingsText.betaOff}</span>}
        </dd>
      </dl>
      <div>
        <button type="button" className="btn-secondary" disabled={signOut.isPending} onClick={() => signOut.mutate()}>
          {settingsText.signOutDevice}
        </button>
      </div>
    </>
  );
}

export function ProductAccountBlock() {
  const status = useAccountStatusQuery();
  const start = useStartAccountSignIn();
  // Each answer gets its own serial, so a new code always mounts a fresh panel with fresh timers.
  const [held, setHeld] = useState<{ code: DeviceCode; serial: number } | null>(null);
  const signedIn = status.data?.signedIn === true;

  useEffect(() => {
    if (signedIn) setHeld(null);
  }, [signedIn]);

  const requestCode = () =>
    start.mutate(undefined, {
      onSuccess: (code) => setHeld((h) => ({ code, serial: (h?.serial ?? 0) + 1 })),
    });

  let body;
  if (signedIn && status.data) body = <SignedIn status={status.data} />;
  else if (held) body = <DeviceCodePanel key={held.serial} code={held.code} onNewCode={requestCode} />;
  else {
    body = (
      <div>
        <button
          type="button"
          className="btn-primary"
          disabled={start.isPending || status.isPending}
          onClick={requestCode}
        >
          {start.isPending ? settingsText.gettingCode : settingsText.signIn}
        </button>
      </div>
    );
  }
  return (
    <Block title={settingsText.productTitle}>
      <p className="muted">
        {settingsText.productTextLead}
        {SERVICE_DOMAIN}
        {settingsText.productTextTail}
      </p>
      {body}
      {start.isError && !signedIn && <Note tone="rose">{settingsTextFor.signInFailed(SERVICE_DOMAIN)}</Note>}
    </Block>
  );
}
